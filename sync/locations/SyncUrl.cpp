#include "sync/locations/SyncUrl.h"

#include "sync/log/SyncException.h"

#include <cwchar>

namespace Sync {

namespace {

constexpr uint32_t kMissingAddress = 93;
constexpr uint32_t kBadAddress = 94;
constexpr uint32_t kLargestPort = 65535;

struct Scheme {
    const wchar_t* name;
    uint32_t port;
};
constexpr Scheme kSchemes[] = {{L"ftp", 21}, {L"sftp", 22}, {L"http", 80}, {L"https", 443}};

uint32_t defaultPort(const std::wstring& scheme)
{
    for (const Scheme& known : kSchemes)
        if (scheme == known.name)
            return known.port;
    return 21;
}

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return c - L'A' + 10;
}

} // namespace

bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

std::wstring percentDecode(const std::wstring& text)
{
    std::wstring decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() + 0 && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            decoded += static_cast<wchar_t>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::wstring plusToSpace(const std::wstring& text)
{
    std::wstring result = text;
    for (wchar_t& c : result)
        if (c == L'+')
            c = L' ';
    return result;
}

std::wstring spaceToPlus(const std::wstring& text)
{
    std::wstring result = text;
    for (wchar_t& c : result)
        if (c == L' ')
            c = L'+';
    return result;
}

std::wstring escapeUrlPathElement(const std::wstring& text)
{
    std::wstring escaped;
    for (const wchar_t c : text) {
        switch (c) {
        case L'%': escaped += L"%25"; break;
        case L'/': escaped += L"%2F"; break;
        case L':': escaped += L"%3A"; break;
        case L'@': escaped += L"%40"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string escapeUrlElementNarrow(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '#': escaped += "%23"; break;
        case '%': escaped += "%25"; break;
        case '&': escaped += "%26"; break;
        case '/': escaped += "%2F"; break;
        case ':': escaped += "%3A"; break;
        case '?': escaped += "%3F"; break;
        case '@': escaped += "%40"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

SyncUrl::SyncUrl(const wchar_t* address, bool splitFileName)
{
    if (!address || !*address)
        throw SyncExceptionEx(kMissingAddress);
    const std::wstring original = address;
    std::wstring rest = original;
    rest.erase(0, rest.find_first_not_of(L'\t') == std::wstring::npos ? rest.size() : rest.find_first_not_of(L'\t'));

    scheme = L"ftp";
    bool known = false;
    for (const Scheme& candidate : kSchemes) {
        const std::wstring prefix = std::wstring(candidate.name) + L"://";
        if (startsWithNoCase(rest, prefix)) {
            scheme = candidate.name;
            port = candidate.port;
            rest.erase(0, prefix.size());
            known = true;
            break;
        }
    }
    if (!known) {
        for (const Scheme& candidate : kSchemes)
            if (startsWithNoCase(rest, std::wstring(candidate.name) + L":"))
                throw SyncExceptionEx(kMissingAddress);
    }

    rest.erase(0, rest.find_first_not_of(L'/') == std::wstring::npos ? rest.size() : rest.find_first_not_of(L'/'));
    const size_t at = rest.rfind(L'@');
    if (at != std::wstring::npos) {
        const std::wstring info = rest.substr(0, at);
        const size_t colon = info.find(L':');
        if (colon == std::wstring::npos || colon == 0 || colon + 1 == info.size()) {
            rawUser = info;
        } else {
            rawUser = info.substr(0, colon);
            rawPassword = info.substr(colon + 1);
        }
        rest.erase(0, at + 1);
    }
    if (rest.empty())
        throw SyncExceptionEx(kBadAddress, original.c_str());
    while (rest.size() > 1 && (rest.back() == L' ' || rest.back() == L'\t'))
        rest.pop_back();

    const size_t slash = rest.find(L'/');
    host = rest.substr(0, slash);
    path = slash == std::wstring::npos ? L"/" : rest.substr(slash);
    const bool pathGiven = slash != std::wstring::npos;

    if (splitFileName) {
        const size_t last = path.rfind(L'/');
        fileName = percentDecode(path.substr(last + 1));
        path = percentDecode(path.substr(0, last));
        if (path.empty())
            path = L"/";
        if (fileName.empty())
            throw SyncExceptionEx(kBadAddress, original.c_str());
    }

    const size_t bracket = host.find(L']');
    const size_t colon = host.find(L':', bracket == std::wstring::npos ? 0 : bracket);
    if (colon != std::wstring::npos) {
        const std::wstring digits = host.substr(colon + 1);
        uint64_t value = 0;
        bool fits = !digits.empty();
        for (const wchar_t c : digits) {
            if (c < L'0' || c > L'9')
                break;
            value = value * 10 + static_cast<uint64_t>(c - L'0');
            if (value > kLargestPort) {
                fits = false;
                break;
            }
        }
        // A port that is 0, or that a TCP port cannot hold, names no server.
        if (!fits || value == 0)
            throw SyncExceptionEx(kBadAddress, original.c_str());
        port = explicitPort = static_cast<uint32_t>(value);
        host.resize(colon);
    }

    user = percentDecode(rawUser);
    password = percentDecode(rawPassword);
    path = plusToSpace(path);
    fullPath = fileName.empty() ? path : path + L"/" + fileName;
    if (fullPath.rfind(L"//", 0) == 0)
        fullPath.erase(0, 1);
    if (pathGiven)
        givenPath = path;
}

std::wstring SyncUrl::format(bool maskPassword) const
{
    std::wstring text = scheme + L"://";
    if (!user.empty())
        text += escapeUrlPathElement(user);
    if (!password.empty())
        text += L":" + (maskPassword ? std::wstring(L"****") : escapeUrlPathElement(password));
    if (!user.empty() || !password.empty())
        text += L"@";
    text += host;
    if (port != defaultPort(scheme))
        text += L":" + std::to_wstring(port);
    text += spaceToPlus(path);
    if (!fileName.empty()) {
        if (text.back() != L'/')
            text += L"/";
        text += fileName;
    } else if (!text.empty() && text.back() == L'/') {
        text.pop_back();
    }
    return text;
}

const wchar_t* SyncUrl::getDisplayString()
{
    displayText = format(true);
    return displayText.c_str();
}

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace Sync
