#pragma once
#include "base/http/Connection.h"

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace platformlibposix {

// One accepted TCP socket. Its asynchronous reads and writes are driven by socket notifiers of
// the event loop of the thread that first uses them; readiness is asked with poll, so any
// descriptor number is fine.
class PosixConnection : public cpprestlib::Connection {
public:
    static constexpr size_t pieceSize = 1024;

    // Takes ownership of the descriptor.
    explicit PosixConnection(int descriptor);
    ~PosixConnection() override;

    bool isReadable() override;
    bool isWritable() override;
    bool isValid() override;
    bool close() override;
    bool read(void* buffer, size_t length, size_t& count) override;
    bool readAsync(ReadFunction f, void* context) override;
    bool readLineAsync(ReadFunction f, void* context) override;
    bool write(const void* buffer, size_t length, size_t& count) override;
    bool writeAsync(const void* data, size_t size, WriteFunction f, void* context) override;
    int getLastError() override { return m_lastError; }

private:
    // Requests and answers carry sign-in codes and passwords: their bytes are wiped when freed.
    struct WipedBytes {
        WipedBytes() = default;
        WipedBytes(const uint8_t* begin, const uint8_t* end) : bytes(begin, end) {}
        WipedBytes(WipedBytes&&) = default;
        WipedBytes& operator=(WipedBytes&&) = default;
        ~WipedBytes();
        std::vector<uint8_t> bytes;
    };
    struct PendingRead {
        bool line;
        WipedBytes data;
        ReadFunction f;
        void* context;
    };
    struct PendingWrite {
        WipedBytes data;
        size_t sent;
        WriteFunction f;
        void* context;
    };

    bool waitFor(short events);
    bool startRead(bool line, ReadFunction f, void* context);
    void updateNotifiers();
    void onReadable();
    void readSome();
    void readLinePart();
    void finishRead();
    void onWritable();

    int m_descriptor;
    int m_lastError = 0;
    // Whether the last line piece handed out ended in CR, so that an LF arriving next ends it.
    bool m_pieceEndedInCR = false;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::optional<PendingRead> m_read;
    std::optional<PendingWrite> m_write;
};

} // namespace platformlibposix
