#include "base/posix/SocketOwnerLookup.h"

#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <mutex>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// How long the kernel may take to answer; it answers at once.
constexpr int kAnswerWaitMilliseconds = 1000;

// The netlink socket of the questions, kept open so that a process out of descriptors can still
// tell who connects to it; one question at a time.
class DiagSocket {
public:
    SocketOwnerAnswer ask(const inet_diag_req_v2& question)
    {
        std::lock_guard lock(m_lock);
        if (m_descriptor < 0)
            m_descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (m_descriptor < 0)
            return {};
        struct {
            nlmsghdr header;
            inet_diag_req_v2 body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        request.header.nlmsg_flags = NLM_F_REQUEST;
        request.header.nlmsg_seq = ++m_sequence;
        request.body = question;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(m_descriptor, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
            ssize_t(sizeof request))
            return reset();
        return readAnswer(request.header.nlmsg_seq);
    }

private:
    SocketOwnerAnswer readAnswer(uint32_t sequence)
    {
        alignas(nlmsghdr) char buffer[8192];
        for (;;) {
            // The kernel answers while it takes the question: the wait is rarely needed.
            ssize_t length = ::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd waiting{m_descriptor, POLLIN, 0};
                if (::poll(&waiting, 1, kAnswerWaitMilliseconds) <= 0)
                    return reset();
                length = ::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            }
            if (length < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (length <= 0)
                return reset();
            int left = int(length);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare" // NLMSG_OK compares the header's unsigned length with ours
            for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, left);
                 message = NLMSG_NEXT(message, left)) {
                if (message->nlmsg_seq != sequence)
                    continue; // the late answer of a question given up
                if (message->nlmsg_type == NLMSG_ERROR) {
                    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                    // No such socket: answered. Anything else: this kernel cannot be asked so.
                    if (message->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT)
                        return {true, std::nullopt};
                    return {};
                }
                if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                    message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    return {};
                const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
                // Inode 0: a socket its process has closed, or a connection in TIME_WAIT.
                if (socket->idiag_inode == 0 || socket->idiag_state == TCP_LISTEN)
                    return {true, std::nullopt};
                return {true, uid_t(socket->idiag_uid)};
            }
#pragma GCC diagnostic pop
        }
    }

    // A socket that failed is made anew for the next question.
    SocketOwnerAnswer reset()
    {
        ::close(m_descriptor);
        m_descriptor = -1;
        return {};
    }

    std::mutex m_lock;
    int m_descriptor = -1;
    uint32_t m_sequence = 0;
};

} // namespace

SocketOwnerAnswer ownerFromSocketDiag(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress)
{
    static DiagSocket diag;
    inet_diag_req_v2 question{};
    question.sdiag_family = AF_INET; // finds IPv6 sockets speaking IPv4 too: they share the table
    question.sdiag_protocol = IPPROTO_TCP;
    question.idiag_states = ~0u;
    question.id.idiag_sport = socketAddress.sin_port;
    question.id.idiag_dport = peerAddress.sin_port;
    std::memcpy(question.id.idiag_src, &socketAddress.sin_addr, 4);
    std::memcpy(question.id.idiag_dst, &peerAddress.sin_addr, 4);
    question.id.idiag_cookie[0] = question.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return diag.ask(question);
}

} // namespace platformlibposix
