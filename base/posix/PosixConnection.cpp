/*
 * Reads and writes a connected socket, either waiting in poll or step by step from the Qt event
 * loop. An asynchronous call stores its request in m_read or m_write and switches on a notifier;
 * when the socket is ready, onReadable or onWritable moves the data, clears the request and then
 * calls back. One read and one write can be pending at a time. The object owns the descriptor, and
 * -1 marks it closed.
 */
#include "base/posix/PosixConnection.h"

#include "base/SecureWipe.h"
#include "base/TCRefPtr.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// Whether the descriptor is ready for the events now (timeout 0) or once it becomes so (-1).
int pollOnce(int descriptor, short events, int timeout)
{
    pollfd entry{descriptor, events, 0};
    int result;
    do {
        result = ::poll(&entry, 1, timeout);
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

// Wipes the vector's current size only, so bytes cut off by shrinking it have to be wiped
// beforehand.
PosixConnection::WipedBytes::~WipedBytes() { cpplib::secureWipe(bytes.data(), bytes.size()); }

PosixConnection::PosixConnection(int descriptor) : m_descriptor(descriptor)
{
    // Asynchronous steps never block; the plain read and write wait with poll instead.
    int flags = ::fcntl(m_descriptor, F_GETFL);
    // A failed query returns -1, which must not be written back as flags.
    if (flags >= 0)
        ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);
}

PosixConnection::~PosixConnection()
{
    if (isValid())
        close();
}

bool PosixConnection::isValid() { return m_descriptor >= 0; }

// poll also returns on an error or a hang-up, so true means only that the next recv or send will
// not have to wait; that call then reports the failure.
bool PosixConnection::waitFor(short events)
{
    if (pollOnce(m_descriptor, events, -1) < 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

// Also true once the peer has closed, as reading the end of the stream does not block.
bool PosixConnection::isReadable()
{
    if (!isValid())
        return false;
    int ready = pollOnce(m_descriptor, POLLIN, 0);
    if (ready < 0)
        m_lastError = errno;
    return ready > 0;
}

bool PosixConnection::isWritable()
{
    if (!isValid())
        return false;
    int ready = pollOnce(m_descriptor, POLLOUT, 0);
    if (ready < 0)
        m_lastError = errno;
    return ready > 0;
}

// Drops a pending read or write without calling its callback. The notifiers go first, so that none
// watches a closed descriptor.
bool PosixConnection::close()
{
    if (!isValid())
        return false;
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_read.reset();
    m_write.reset();
    int descriptor = m_descriptor;
    // Cleared before the system call, so that even a failed close is not tried again on a number
    // that may have been reused.
    m_descriptor = -1;
    if (::close(descriptor) != 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

// True with a count of 0 means that the peer has finished sending (or that the length was 0).
bool PosixConnection::read(void* buffer, size_t length, size_t& count)
{
    count = 0;
    if (!isValid() || !waitFor(POLLIN))
        return false;
    ssize_t received;
    do {
        received = ::recv(m_descriptor, buffer, length, 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        m_lastError = errno;
        return false;
    }
    count = static_cast<size_t>(received);
    return true;
}

// May send less than asked; the caller goes on from count.
bool PosixConnection::write(const void* buffer, size_t length, size_t& count)
{
    count = 0;
    if (!isValid() || !waitFor(POLLOUT))
        return false;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE,
        // which would by default end the process.
        sent = ::send(m_descriptor, buffer, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        m_lastError = errno;
        return false;
    }
    count = static_cast<size_t>(sent);
    return true;
}

bool PosixConnection::readAsync(ReadFunction f, void* context) { return startRead(false, f, context); }

bool PosixConnection::readLineAsync(ReadFunction f, void* context) { return startRead(true, f, context); }

// Refuses a second read while one is pending. The callback comes later, from the event loop.
bool PosixConnection::startRead(bool line, ReadFunction f, void* context)
{
    if (!isValid() || m_read)
        return false;
    m_read = PendingRead{line, {}, f, context};
    m_read->data.bytes.reserve(pieceSize); // never moved: no copy is left behind unwiped
    updateNotifiers();
    return true;
}

bool PosixConnection::writeAsync(const void* data, size_t size, WriteFunction f, void* context)
{
    if (!isValid() || m_write)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copies the data, so the caller's buffer may go as soon as this returns.
    m_write = PendingWrite{WipedBytes(bytes, bytes + size), 0, f, context};
    // The first step waits for the event loop too, so the callback never runs inside this call.
    updateNotifiers();
    return true;
}

// Makes each notifier when first needed and afterwards only switches it on or off. A write
// notifier left on with nothing to send would fire without pause, since a socket is writable most
// of the time.
void PosixConnection::updateNotifiers()
{
    if (!isValid())
        return;
    if (m_read && !m_readNotifier) {
        m_readNotifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
        QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    }
    if (m_write && !m_writeNotifier) {
        m_writeNotifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Write);
        QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, [this] { onWritable(); });
    }
    if (m_readNotifier)
        m_readNotifier->setEnabled(m_read.has_value());
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_write.has_value());
}

void PosixConnection::onReadable()
{
    if (!m_read)
        return updateNotifiers();
    cpplib::TCRefPtr<PosixConnection> self(this); // the callback may drop the last other reference
    if (m_read->line)
        readLinePart();
    else
        readSome();
}

void PosixConnection::readSome()
{
    // Taken out before the callback runs, so that the callback can start the next read.
    PendingRead pending = std::move(*m_read);
    m_read.reset();
    pending.data.bytes.resize(pieceSize);
    ssize_t received = ::recv(m_descriptor, pending.data.bytes.data(), pieceSize, 0);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        m_read = std::move(pending); // woken without data: keep waiting
        return;
    }
    if (received < 0)
        m_lastError = errno;
    updateNotifiers();
    // A count of 0 reports the end of the stream or an error. The bytes are wiped when pending
    // goes out of scope, so the callback must copy what it wants to keep.
    if (pending.f)
        pending.f(pending.data.bytes.data(), received > 0 ? static_cast<size_t>(received) : 0, pending.context);
}

// Takes the waiting bytes up to and including the first CR LF, never more than fits the piece.
// They are looked at in place, in the piece's own buffer, so no other copy of them is left.
void PosixConnection::readLinePart()
{
    std::vector<uint8_t>& line = m_read->data.bytes;
    const size_t start = line.size();
    line.resize(pieceSize); // within the reserved piece: never reallocated
    uint8_t* waiting = line.data() + start;
    // Peeking leaves the bytes in the socket, so that only those of this line are taken out below.
    // With "ab\r\ncd" waiting, 6 bytes are seen and 4 taken; "cd" stays for the next read.
    const ssize_t peeked = ::recv(m_descriptor, waiting, pieceSize - start, MSG_PEEK);
    if (peeked <= 0) {
        line.resize(start);
        if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (peeked < 0)
            m_lastError = errno;
        return finishRead(); // peer closed or failed: hand out what arrived
    }

    // The CR may have come in an earlier step, or at the end of the piece handed out before; an LF
    // arriving first then completes the line by itself.
    const bool endsInCR = start == 0 ? m_pieceEndedInCR : line[start - 1] == '\r';
    size_t take;
    bool complete = true;
    if (endsInCR && waiting[0] == '\n') {
        take = 1;
    } else {
        const uint8_t crlf[] = {'\r', '\n'};
        const uint8_t* end = waiting + peeked;
        const uint8_t* found = std::search(static_cast<const uint8_t*>(waiting), end, crlf, crlf + 2);
        complete = found != end;
        take = complete ? static_cast<size_t>(found - waiting) + 2 : static_cast<size_t>(peeked);
    }
    // The bytes peeked beyond the line stay in the socket; their copy here is wiped.
    cpplib::secureWipe(waiting + take, size_t(peeked) - take);
    const ssize_t received = ::recv(m_descriptor, waiting, take, 0);
    if (received < 0) {
        cpplib::secureWipe(waiting, take);
        line.resize(start);
        m_lastError = errno;
        return finishRead();
    }
    cpplib::secureWipe(waiting + received, take - size_t(received));
    line.resize(start + static_cast<size_t>(received));
    // A line longer than the piece is handed out in parts; the callback tells them apart by the
    // missing CR LF.
    if (complete || line.size() == pieceSize)
        finishRead();
}

void PosixConnection::finishRead()
{
    PendingRead pending = std::move(*m_read);
    m_read.reset();
    // Remembered for the next line read, whose first byte may be the LF that belongs to this CR.
    m_pieceEndedInCR = !pending.data.bytes.empty() && pending.data.bytes.back() == '\r';
    updateNotifiers();
    if (pending.f)
        pending.f(pending.data.bytes.data(), pending.data.bytes.size(), pending.context);
}

void PosixConnection::onWritable()
{
    if (!m_write)
        return updateNotifiers();
    // Keeps the object alive should the callback drop the last other reference.
    cpplib::TCRefPtr<PosixConnection> self(this);
    PendingWrite& pending = *m_write;
    ssize_t sent = ::send(m_descriptor, pending.data.bytes.data() + pending.sent,
                          pending.data.bytes.size() - pending.sent, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Of 10 bytes, a first send of 4 leaves sent at 4 and returns; the next step offers the other
    // 6.
    if (sent > 0)
        pending.sent += static_cast<size_t>(sent);
    if (sent > 0 && pending.sent < pending.data.bytes.size())
        return; // the rest when writable again
    if (sent < 0)
        m_lastError = errno;
    PendingWrite done = std::move(pending);
    m_write.reset();
    updateNotifiers();
    // Reports the bytes sent in all steps together, so after an error the count is short of the
    // size.
    if (done.f)
        done.f(done.sent, done.context);
}

} // namespace platformlibposix
