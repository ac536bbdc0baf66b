/*
 * Recognises secret-bearing FTP lines by their first word and replaces the rest with asterisks;
 * other lines pass through unchanged.
 */
#include "synclocations/phone/FtpLogText.h"

#include <cstring>

namespace {

// Whether the line is `word` alone or followed by a space or the line end.
bool startsWithWord(const char* data, size_t size, const char* word)
{
    // The following character counts too: "PASS x" matches "PASS", "PASSIVE" does not.
    const size_t length = std::strlen(word);
    return size >= length && std::strncmp(data, word, length) == 0 &&
           (size == length || data[length] == ' ' || data[length] == '\r' || data[length] == '\n');
}

} // namespace

std::string maskedFtpLine(const char* data, size_t size, SiteCommand lastCommandSent)
{
    if (!data)
        return std::string();
    for (const char* command : {"PASS", "SITE ACCESSCODE"})
        if (startsWithWord(data, size, command))
            return std::string(command) + " ****\r\n";
    // Applies only when the caller passes the last command; the default argument leaves "219"
    // lines as they are.
    if (lastCommandSent == SiteCommand::AccessCode && startsWithWord(data, size, "219"))
        return "219 ****\r\n";
    return std::string(data, size);
}
