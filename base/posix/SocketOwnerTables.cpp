#include "base/posix/SocketOwnerLookup.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platformlibposix {

namespace {

constexpr std::string_view kListenState = "0A";

// The fields of one line of /proc/net/tcp or tcp6 that matter here.
struct SocketEntry {
    std::string_view local;
    std::string_view remote;
    std::string_view state;
    std::string_view uid;
    std::string_view inode;
};

// One of the kernel's socket tables, kept open so that a process out of descriptors can still
// tell who connects to it; read afresh from the start for every question.
class SocketTable {
public:
    explicit SocketTable(const char* path) : m_path(path) {}

    std::string read()
    {
        std::lock_guard lock(m_lock);
        if (m_descriptor < 0)
            m_descriptor = ::open(m_path, O_RDONLY | O_CLOEXEC);
        std::string text;
        if (m_descriptor < 0)
            return text;
        constexpr size_t kChunk = 65536;
        for (;;) {
            const size_t used = text.size();
            text.resize(used + kChunk);
            const ssize_t n = ::pread(m_descriptor, text.data() + used, kChunk, off_t(used));
            text.resize(used + size_t(std::max<ssize_t>(n, 0)));
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            return text;
        }
    }

private:
    const char* m_path;
    std::mutex m_lock;
    int m_descriptor = -1;
};

SocketTable& ipv4Table()
{
    static SocketTable table("/proc/net/tcp");
    return table;
}

SocketTable& ipv6Table()
{
    static SocketTable table("/proc/net/tcp6");
    return table;
}

// Calls `found` with each entry of the table (the header line skipped) until it answers true.
template <class Found>
bool findEntry(const std::string& table, Found found)
{
    size_t end = table.find('\n');
    while (end != std::string::npos) {
        const size_t start = end + 1;
        end = table.find('\n', start);
        const std::string_view line(table.data() + start, (end == std::string::npos ? table.size() : end) - start);
        std::string_view fields[10];
        size_t count = 0;
        for (size_t i = 0; i < line.size() && count < 10;) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            const size_t fieldStart = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            if (i > fieldStart)
                fields[count++] = line.substr(fieldStart, i - fieldStart);
        }
        // "sl: local remote st tx:rx tr:when retrnsmt uid timeout inode"
        if (count == 10 && found(SocketEntry{fields[1], fields[2], fields[3], fields[7], fields[9]}))
            return true;
    }
    return false;
}

// The kernel writes each 32-bit word of an address as it lies in memory, in hexadecimal, and the
// port in host order.
std::string entryAddress(const uint32_t* words, size_t count, uint16_t port)
{
    std::string text;
    char piece[9];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(piece, sizeof piece, "%08X", words[i]);
        text += piece;
    }
    std::snprintf(piece, sizeof piece, ":%04X", unsigned(port));
    return text + piece;
}

std::string ipv4EntryAddress(const sockaddr_in& address)
{
    const uint32_t word = address.sin_addr.s_addr;
    return entryAddress(&word, 1, ntohs(address.sin_port));
}

std::string ipv6EntryAddress(const in6_addr& address, uint16_t networkPort)
{
    uint32_t words[4];
    std::memcpy(words, address.s6_addr, sizeof words);
    return entryAddress(words, 4, ntohs(networkPort));
}

// ::ffff:a.b.c.d, as an IPv6 socket that reaches an IPv4 address names it.
std::string mappedEntryAddress(const sockaddr_in& address)
{
    in6_addr mapped{};
    mapped.s6_addr[10] = 0xff;
    mapped.s6_addr[11] = 0xff;
    std::memcpy(mapped.s6_addr + 12, &address.sin_addr, 4);
    return ipv6EntryAddress(mapped, address.sin_port);
}

// The owner of the entry at `local` talking to `remote`: none when there is no such entry.
bool findOwner(const std::string& table, const std::string& local, const std::string& remote,
               std::optional<uid_t>& owner)
{
    return findEntry(table, [&](const SocketEntry& entry) {
        if (entry.local != local || entry.remote != remote)
            return false;
        uid_t uid = 0;
        int state = 0;
        const auto [end, error] = std::from_chars(entry.uid.data(), entry.uid.data() + entry.uid.size(), uid);
        const auto [stateEnd, stateError] =
            std::from_chars(entry.state.data(), entry.state.data() + entry.state.size(), state, 16);
        // Inode 0: a socket its process has closed, or a connection in TIME_WAIT.
        if (entry.inode != "0" && error == std::errc() && end == entry.uid.data() + entry.uid.size() &&
            stateError == std::errc() && stateEnd == entry.state.data() + entry.state.size() && isConnectedState(state))
            owner = uid;
        return true;
    });
}

bool hasOwnSocket(const std::vector<std::string>& inodes)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* item = ::readdir(folder)) {
        char target[64];
        const std::string link = std::string("/proc/self/fd/") + item->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string_view text(target, size_t(length));
        for (const std::string& inode : inodes)
            found = found || text == "socket:[" + inode + "]";
        if (found)
            break;
    }
    ::closedir(folder);
    return found;
}

} // namespace

SocketOwnerAnswer ownerFromSocketTables(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress)
{
    SocketOwnerAnswer answer;
    const std::string ipv4 = ipv4Table().read();
    answer.answered = !ipv4.empty();
    if (findOwner(ipv4, ipv4EntryAddress(socketAddress), ipv4EntryAddress(peerAddress), answer.owner))
        return answer;
    const std::string ipv6 = ipv6Table().read();
    answer.answered = answer.answered || !ipv6.empty();
    findOwner(ipv6, mappedEntryAddress(socketAddress), mappedEntryAddress(peerAddress), answer.owner);
    return answer;
}

bool isListeningHereOnLoopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string local = ipv4EntryAddress(address);
    const std::string table = ipv4Table().read();
    if (table.empty())
        return true; // cannot be told here: taken as listening rather than replaced on every use
    std::vector<std::string> inodes;
    findEntry(table, [&](const SocketEntry& entry) {
        if (entry.local == local && entry.state == kListenState && entry.inode != "0")
            inodes.emplace_back(entry.inode);
        return false;
    });
    return !inodes.empty() && hasOwnSocket(inodes);
}

} // namespace platformlibposix
