/*
 * Decides from the header fields alone whether a request names this loopback server and comes from
 * an accepted origin. Both checks lower the ASCII letters, then compare the whole authority, port
 * included.
 */
#include "rest/LoopbackGuards.h"

#include <algorithm>
#include <cctype>

namespace cpprestlib {

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c < 0x80 ? std::tolower(c) : c); });
    return lower;
}

bool isLoopbackAuthority(const std::string& lowerText, std::string_view port)
{
    const std::string suffix = ":" + std::string(port);
    // Without the test for an empty port, "localhost:" would match.
    return !port.empty() && (lowerText == "127.0.0.1" + suffix || lowerText == "localhost" + suffix);
}

} // namespace

bool isOwnLoopbackHost(const std::vector<std::string>& hosts, std::string_view port)
{
    return hosts.size() == 1 && isLoopbackAuthority(lowerAscii(hosts[0]), port);
}

bool isAllowedOrigin(const std::vector<std::string>& origins, std::string_view port)
{
    if (origins.empty())
        return true;
    if (origins.size() != 1)
        return false;
    const std::string origin = lowerAscii(origins[0]);
    // The scheme alone, with nothing after it, does not pass.
    for (const char* scheme : {"chrome-extension://", "moz-extension://"})
        if (origin.rfind(scheme, 0) == 0 && origin.size() > std::char_traits<char>::length(scheme))
            return true;
    const std::string http = "http://";
    return origin.rfind(http, 0) == 0 && isLoopbackAuthority(origin.substr(http.size()), port);
}

} // namespace cpprestlib
