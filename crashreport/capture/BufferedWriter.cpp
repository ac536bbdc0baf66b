/*
 * Collects small writes in a caller's buffer and passes them to a file descriptor in larger
 * blocks. bufferedWriterOpen must come first, and a final bufferedWriterFlush is needed, as the
 * tail stays in memory until then. Failures travel back as false, which the JSON callback turns
 * into an encoder error.
 */
#include "crashreport/capture/BufferedWriter.h"

#include "crashreport/capture/CrashDeadline.h"
#include "crashreport/capture/JsonEncoder.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nightjar {

namespace {

// Loops because write may take just part of the data; EINTR is retried, a zero result is recorded
// as EIO, and the first error is kept.
bool writeAll(BufferedWriter* writer, const char* data, int length)
{
    while (length > 0) {
        const ssize_t written = write(writer->fd, data, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (writer->error == 0)
                writer->error = written < 0 ? errno : EIO;
            return false;
        }
        crashDeadlineProgress();
        data += written;
        length -= int(written);
    }
    return true;
}

} // namespace

void bufferedWriterOpen(BufferedWriter* writer, int fd, char* buffer, int capacity)
{
    writer->fd = fd;
    writer->buffer = buffer;
    writer->capacity = capacity;
    writer->fill = 0;
    writer->error = 0;
}

bool bufferedWriterWrite(BufferedWriter* writer, const char* data, int length)
{
    if (writer->fill + length <= writer->capacity) {
        memcpy(writer->buffer + writer->fill, data, size_t(length));
        writer->fill += length;
        return writer->fill < writer->capacity || bufferedWriterFlush(writer);
    }
    // Fill the buffer, write it out; a rest as large as the buffer goes straight to the file.
    const int first = writer->capacity - writer->fill;
    // With capacity 256, fill 250 and 20 new bytes, 6 top up the buffer, 256 go out and 14 start
    // the next fill.
    memcpy(writer->buffer + writer->fill, data, size_t(first));
    writer->fill = writer->capacity;
    if (!bufferedWriterFlush(writer))
        return false;
    data += first;
    length -= first;
    if (length >= writer->capacity)
        return writeAll(writer, data, length);
    memcpy(writer->buffer, data, size_t(length));
    writer->fill = length;
    return true;
}

bool bufferedWriterFlush(BufferedWriter* writer)
{
    const int fill = writer->fill;
    // Cleared before the write, so the bytes of a failed flush are dropped, not retried.
    writer->fill = 0;
    return fill == 0 || writeAll(writer, writer->buffer, fill);
}

int bufferedWriterJsonCallback(const char* data, int length, void* userData)
{
    return bufferedWriterWrite(static_cast<BufferedWriter*>(userData), data, length) ? JsonErrorNone
                                                                                     : JsonErrorCannotAddData;
}

} // namespace nightjar
