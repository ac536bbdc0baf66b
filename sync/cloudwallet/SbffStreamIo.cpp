/*
 * Wraps single stream calls so that callers get either the full length or an error code.
 */
#include "sync/cloudwallet/SbffStreamIo.h"

#include <cerrno>

namespace Sync {

int32_t streamFailure(cpplib::FileStream& stream)
{
    // Negative in both cases, so a failure can be taken neither for success nor for a positive
    // format code.
    const int error = stream.getLastError();
    return error > 0 ? -error : -EIO;
}

int32_t readExactly(cpplib::FileStream& stream, void* buffer, size_t length, int32_t shortReadCode)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t filled = 0;
    // Partial reads are joined; a length of 0 succeeds without touching the stream.
    while (filled < length) {
        size_t done = 0;
        if (!stream.read(bytes + filled, length - filled, done))
            return streamFailure(stream);
        if (done == 0)
            return shortReadCode;
        filled += done;
    }
    return 0;
}

int32_t writeExactly(cpplib::FileStream& stream, const void* buffer, size_t length)
{
    size_t done = 0;
    // Unlike a read, a short write is not continued.
    if (!stream.write(buffer, length, done) || done != length)
        return streamFailure(stream);
    return 0;
}

} // namespace Sync
