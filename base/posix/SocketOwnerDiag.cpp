#include "base/posix/SocketOwnerLookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <mutex>
#include <netinet/tcp.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platformlibposix {

namespace {

// How long the kernel may take to answer; it answers at once.
constexpr int kAnswerWaitMilliseconds = 1000;

// Room for one answer: the kernel's description of one socket, with a few attributes.
constexpr size_t kAnswerSize = 4096;

// The netlink socket of the questions, kept open so that a process out of descriptors can still
// tell who connects to it; one batch of questions at a time.
class DiagSocket {
public:
    // The answers in the order of the questions; unanswered where this kernel cannot be asked.
    std::vector<SocketOwnerAnswer> ask(std::span<const inet_diag_req_v2> questions)
    {
        std::vector<SocketOwnerAnswer> answers(questions.size());
        std::lock_guard lock(m_lock);
        if (m_descriptor < 0)
            m_descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (m_descriptor < 0 || questions.empty())
            return answers;
        // All questions go in one message, the kernel answering each while it takes them.
        std::vector<Request> requests(questions.size());
        const uint32_t first = m_sequence + 1;
        for (size_t i = 0; i < questions.size(); ++i) {
            requests[i].header.nlmsg_len = sizeof(Request);
            requests[i].header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
            requests[i].header.nlmsg_flags = NLM_F_REQUEST;
            requests[i].header.nlmsg_seq = ++m_sequence;
            requests[i].body = questions[i];
        }
        const size_t size = requests.size() * sizeof(Request);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(m_descriptor, requests.data(), size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
            ssize_t(size)) {
            reset();
            return answers;
        }
        readAnswers(first, answers);
        return answers;
    }

private:
    struct Request {
        nlmsghdr header;
        inet_diag_req_v2 body;
    };

    // Takes the kernel's answers, several to a system call, until each question has one.
    void readAnswers(uint32_t first, std::vector<SocketOwnerAnswer>& answers)
    {
        std::vector<bool> done(answers.size());
        size_t left = answers.size();
        const size_t capacity = std::min(left, kMostAtOnce);
        m_buffer.resize(capacity * kAnswerSize);
        std::vector<iovec> pieces(capacity);
        std::vector<mmsghdr> messages(capacity);
        while (left > 0) {
            for (size_t i = 0; i < capacity; ++i) {
                pieces[i] = {m_buffer.data() + i * kAnswerSize, kAnswerSize};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &pieces[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            // The kernel has answered by the time it took the questions: the wait is rarely needed.
            int received = ::recvmmsg(m_descriptor, messages.data(), unsigned(capacity), MSG_DONTWAIT, nullptr);
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd waiting{m_descriptor, POLLIN, 0};
                if (::poll(&waiting, 1, kAnswerWaitMilliseconds) <= 0)
                    return reset();
                continue;
            }
            if (received < 0 && errno == EINTR)
                continue;
            if (received <= 0)
                return reset();
            for (size_t m = 0; m < size_t(received); ++m)
                takeAnswers({m_buffer.data() + m * kAnswerSize, std::min<size_t>(messages[m].msg_len, kAnswerSize)},
                            (messages[m].msg_hdr.msg_flags & MSG_TRUNC) != 0, first, answers, done, left);
        }
    }

    // The answers in one datagram, each to the question of its sequence number. One cut short
    // cannot be read: that question is left to the other way of asking.
    static void takeAnswers(std::span<char> datagram, bool cut, uint32_t first, std::vector<SocketOwnerAnswer>& answers,
                            std::vector<bool>& done, size_t& left)
    {
        auto take = [&](const nlmsghdr* message, SocketOwnerAnswer (*read)(const nlmsghdr*)) {
            const uint32_t index = message->nlmsg_seq - first;
            if (index >= answers.size() || done[index])
                return; // the late answer of a question given up
            done[index] = true;
            --left;
            answers[index] = read(message);
        };
        if (cut) {
            if (datagram.size() >= sizeof(nlmsghdr))
                take(reinterpret_cast<const nlmsghdr*>(datagram.data()),
                     [](const nlmsghdr*) { return SocketOwnerAnswer{}; });
            return;
        }
        int rest = int(datagram.size());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare" // NLMSG_OK compares the header's unsigned length with ours
        for (auto* message = reinterpret_cast<nlmsghdr*>(datagram.data()); NLMSG_OK(message, rest);
             message = NLMSG_NEXT(message, rest))
            take(message, &answerOf);
#pragma GCC diagnostic pop
    }

    static SocketOwnerAnswer answerOf(const nlmsghdr* message)
    {
        if (message->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
            // No such socket: answered. Anything else: this kernel cannot be asked so.
            if (message->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT)
                return {true, std::nullopt};
            return {};
        }
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return {};
        const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
        // Inode 0: a socket its process has closed, or a connection in TIME_WAIT.
        if (socket->idiag_inode == 0 || !isConnectedState(socket->idiag_state))
            return {true, std::nullopt};
        return {true, uid_t(socket->idiag_uid)};
    }

    // A socket that failed is made anew for the next question.
    void reset()
    {
        ::close(m_descriptor);
        m_descriptor = -1;
    }

    // Answers taken with one system call at most.
    static constexpr size_t kMostAtOnce = 64;

    std::mutex m_lock;
    int m_descriptor = -1;
    uint32_t m_sequence = 0;
    std::vector<char> m_buffer;
};

inet_diag_req_v2 question(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress)
{
    inet_diag_req_v2 question{};
    question.sdiag_family = AF_INET; // finds IPv6 sockets speaking IPv4 too: they share the table
    question.sdiag_protocol = IPPROTO_TCP;
    question.idiag_states = ~0u;
    question.id.idiag_sport = socketAddress.sin_port;
    question.id.idiag_dport = peerAddress.sin_port;
    std::memcpy(question.id.idiag_src, &socketAddress.sin_addr, 4);
    std::memcpy(question.id.idiag_dst, &peerAddress.sin_addr, 4);
    question.id.idiag_cookie[0] = question.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return question;
}

DiagSocket& diagSocket()
{
    static DiagSocket diag;
    return diag;
}

} // namespace

bool isConnectedState(int state)
{
    return state == TCP_ESTABLISHED || state == TCP_FIN_WAIT1 || state == TCP_FIN_WAIT2;
}

SocketOwnerAnswer ownerFromSocketDiag(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress)
{
    const inet_diag_req_v2 one = question(socketAddress, peerAddress);
    return diagSocket().ask({&one, 1}).front();
}

std::vector<SocketOwnerAnswer> ownersFromSocketDiag(std::span<const sockaddr_in> socketAddresses,
                                                    const sockaddr_in& peerAddress)
{
    std::vector<inet_diag_req_v2> questions;
    questions.reserve(socketAddresses.size());
    for (const sockaddr_in& socketAddress : socketAddresses)
        questions.push_back(question(socketAddress, peerAddress));
    return diagSocket().ask(questions);
}

} // namespace platformlibposix
