/*
 * Keeps a test's secret scrambled and searches the process's own memory for its plain form. of
 * scrambles the text, plain and plainWide turn it back, and sameAsSecret and inMemory unscramble
 * one character at a time as they compare. inMemory takes the address ranges from /proc/self/maps
 * and reads them in chunks through /proc/self/mem into a buffer of its own.
 */
#include "base/testing/SecretInMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// XOR with the same value undoes itself, so one constant serves both ways: 'A' is 0x41, is stored
// as 0x1b, and 0x1b ^ 0x5a is 0x41 again.
constexpr char kScramble = 0x5a;

} // namespace

ScrambledSecret ScrambledSecret::of(std::string_view plain)
{
    std::string text(plain);
    for (char& c : text)
        c = char(c ^ kScramble);
    return {text};
}

QString ScrambledSecret::plain() const
{
    std::string text = scrambledBytes;
    for (char& c : text)
        c = char(c ^ kScramble);
    QString value = QString::fromLatin1(text.data(), qsizetype(text.size()));
    std::memset(text.data(), 0, text.size());
    return value;
}

std::wstring ScrambledSecret::plainWide() const
{
    std::wstring text(scrambledBytes.size(), L'\0');
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended: 0xe9 becomes
    // the character 0xe9, as with fromLatin1 in plain.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = wchar_t(static_cast<unsigned char>(scrambledBytes[i] ^ kScramble));
    return text;
}

bool sameAsSecret(const QString& text, const ScrambledSecret& secret, bool prefixOnly)
{
    const size_t length = secret.scrambledBytes.size();
    // Also keeps the loop below within the text. Only prefixOnly lets a longer text through.
    if (size_t(text.size()) < length || (!prefixOnly && size_t(text.size()) != length))
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[qsizetype(i)].unicode() != char16_t(secret.scrambledBytes[i] ^ kScramble))
            return false;
    return true;
}

bool inMemory(const ScrambledSecret& secret, size_t characterWidth)
{
    std::ifstream maps("/proc/self/maps");
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return false;
    constexpr size_t kChunk = 1 << 20;
    // Each read runs this far into the next chunk, so a secret across a border is whole in one
    // read. Ten characters of width 2 make 20 bytes: a read covers 1048596 bytes while the next
    // starts at 1048576.
    const size_t overlap = secret.scrambledBytes.size() * characterWidth;
    auto* buffer = static_cast<unsigned char*>(
        mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto matchesAt = [&](const unsigned char* at) {
        for (size_t i = 0; i < secret.scrambledBytes.size(); ++i) {
            const unsigned char* character = at + characterWidth * i;
            if (character[0] != static_cast<unsigned char>(secret.scrambledBytes[i] ^ kScramble))
                return false;
            // The low byte comes first in memory and the others must be zero: at width 4, 'A' has
            // to read 41 00 00 00.
            for (size_t high = 1; high < characterWidth; ++high)
                if (character[high] != 0)
                    return false;
        }
        return true;
    };
    bool found = false;
    std::string line;
    while (!found && std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) != 3)
            continue;
        // Writable memory: the heap, anonymous mappings and stacks; the sanitizer's shadow
        // mappings are far larger than anything a test allocates.
        if (permissions[0] != 'r' || permissions[1] != 'w' || end - start > (128ul << 20))
            continue;
        // The buffer holds copies of memory read before, which would match in their own right.
        if (reinterpret_cast<unsigned long>(buffer) == start)
            continue;
        for (unsigned long at = start; !found && at < end; at += kChunk) {
            const size_t length = std::min<unsigned long>(kChunk + overlap, end - at);
            const ssize_t got = pread(mem, buffer, length, off_t(at));
            // Too short to hold the secret. The signed comparison also catches the -1 of a failed
            // read.
            if (got < ssize_t(overlap))
                continue;
            const int first = static_cast<unsigned char>(secret.scrambledBytes[0] ^ kScramble);
            // The last place where the whole secret still fits: offset 80 for 100 bytes read and a
            // secret of 20.
            const unsigned char* last = buffer + size_t(got) - overlap;
            for (const unsigned char* next = buffer; !found && next <= last; ++next) {
                // Jumps to the next byte equal to the first character, at any alignment. After a
                // mismatch the loop goes on one byte further.
                next = static_cast<const unsigned char*>(std::memchr(next, first, size_t(last - next) + 1));
                if (!next)
                    break;
                found = matchesAt(next);
            }
        }
    }
    std::memset(buffer, 0, kChunk + overlap);
    munmap(buffer, kChunk + overlap);
    close(mem);
    return found;
}
