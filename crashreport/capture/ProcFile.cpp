/*
 * Loads small files into terminated buffers and converts numbers to and from decimal, in memory
 * the caller supplies.
 */
#include "crashreport/capture/ProcFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace nightjar {

long readSmallFile(const char* path, char* buffer, size_t size)
{
    if (size == 0)
        return -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t filled = 0;
    // One byte stays free for the terminator.
    while (filled < size - 1) {
        const ssize_t got = read(fd, buffer + filled, size - 1 - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    close(fd);
    buffer[filled] = '\0';
    return long(filled);
}

char* writeDecimal(char* out, const char* end, uint64_t value)
{
    char digits[20];
    // Digits come out last first: 305 is stored as 5, 0, 3 and copied backwards.
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (end - out < count)
        return nullptr;
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* writeText(char* out, const char* end, const char* text)
{
    for (; *text; ++text) {
        // What was already copied stays at out on failure; writeDecimal checks the room first.
        if (out >= end)
            return nullptr;
        *out++ = *text;
    }
    return out;
}

bool parseDecimal(const char* text, uint64_t* value)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    // Without a digit, value keeps what the caller had in it.
    if (*text < '0' || *text > '9')
        return false;
    uint64_t result = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        result = result * 10 + uint64_t(*text - '0');
    *value = result;
    return true;
}

} // namespace nightjar
