#pragma once
#include "base/CRefCount.h"

#include <cstddef>
#include <cstdint>

namespace cpprestlib {

// One accepted TCP connection. Asynchronous reads and writes complete on the event loop of the
// thread that owns the connection, never inside the call that started them; at most one read and
// one write are pending at a time. Closing drops pending operations without calling them back.
class Connection : public cpplib::CRefCount {
public:
    using ReadFunction = void (*)(const uint8_t* bytes, size_t length, void* context);
    using WriteFunction = void (*)(size_t sent, void* context);

    // Whether a read or write would not wait.
    virtual bool isReadable() = 0;
    virtual bool isWritable() = 0;
    virtual bool isValid() = 0;
    virtual bool close() = 0;
    // One receive: true with the count, 0 when the peer has closed.
    virtual bool read(void* buffer, size_t length, size_t& count) = 0;
    // Some bytes as they arrive.
    virtual bool readAsync(ReadFunction f, void* context) = 0;
    // One line with its CR LF, in pieces of at most 1024 bytes when it is longer; a shorter piece
    // without CR LF means the peer closed or the read failed.
    virtual bool readLineAsync(ReadFunction f, void* context) = 0;
    // One send: true with the count.
    virtual bool write(const void* buffer, size_t length, size_t& count) = 0;
    // Sends a copy of the bytes; f gets the number sent, which is less than size on failure.
    virtual bool writeAsync(const void* data, size_t size, WriteFunction f, void* context) = 0;
    // The error number of the last failure.
    virtual int getLastError() = 0;
};

} // namespace cpprestlib
