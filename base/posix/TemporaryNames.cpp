/*
 * Makes temporary file names and recognises them again, both from the same alphabet, part length
 * and extension, so a change to one of these affects both directions. Test overrides are kept in
 * atomics shared by the process.
 */
#include "base/posix/TemporaryNames.h"

#include <atomic>
#include <cstring>
#include <sys/random.h>

namespace platformlibposix {

namespace {

constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kPartLength = 12;
constexpr char kExtension[] = ".tmp";

std::atomic<std::string (*)()> s_namePart{nullptr};
std::atomic<bool> s_namedOnly{false};

std::string randomPart()
{
    unsigned char bytes[kPartLength];
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from where it stopped.
    for (size_t got = 0; got < sizeof bytes;) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    std::string part;
    // The size less the terminator is 62: byte 200 gives index 14, the letter O.
    for (unsigned char byte : bytes)
        part += kCharacters[byte % (sizeof kCharacters - 1)];
    return part;
}

} // namespace

std::string temporaryName(const std::string& prefix)
{
    // Loaded once, so the pointer tested is the one called.
    std::string (*const replaced)() = s_namePart;
    return prefix + (replaced ? replaced() : randomPart()) + kExtension;
}

bool isTemporaryName(const char* name, const std::string& prefix)
{
    const size_t length = std::strlen(name);
    const size_t extension = sizeof kExtension - 1;
    // The exact length comes first, which keeps the indexing below within the name.
    if (length != prefix.size() + kPartLength + extension || prefix.compare(0, prefix.size(), name, prefix.size()) != 0)
        return false;
    for (size_t at = prefix.size(); at < prefix.size() + kPartLength; ++at)
        if (!std::strchr(kCharacters, name[at]) || name[at] == '\0')
            return false;
    return std::strcmp(name + length - extension, kExtension) == 0;
}

void replaceTemporaryNamePart(std::string (*namePart)()) { s_namePart = namePart; }

void useNamedTemporariesOnly(bool namedOnly) { s_namedOnly = namedOnly; }

bool namedTemporariesOnly() { return s_namedOnly; }

} // namespace platformlibposix
