#pragma once
#include <cstdint>
#include <string>

namespace Sync {

// A server address of a folder location ("ftp://user:password@host:port/folder/file"), parsed, and
// printed again with the password hidden when asked.
class SyncUrl {
public:
    // Throws SyncExceptionEx 93 (no or malformed address) or 94 (no host, a bad port, no file name
    // where one is required).
    SyncUrl(const wchar_t* address, bool splitFileName);

    std::wstring format(bool maskPassword) const;
    // format(true), kept until the next call.
    const wchar_t* getDisplayString();

    uint32_t port = 21;
    uint32_t explicitPort = 0;
    std::wstring rawUser;
    std::wstring rawPassword;
    std::wstring givenPath;
    std::wstring user;
    std::wstring password;
    std::wstring host;
    std::wstring path;
    std::wstring fileName;
    std::wstring extra;
    std::wstring displayText;
    std::wstring scheme;
    std::wstring fullPath;
};

std::wstring percentDecode(const std::wstring& text);
std::wstring plusToSpace(const std::wstring& text);
std::wstring spaceToPlus(const std::wstring& text);
std::wstring escapeUrlPathElement(const std::wstring& text);
std::string escapeUrlElementNarrow(const std::string& text);
bool isHexDigit(wchar_t c);
// True when text starts with prefix (lower case), whatever the case of text.
bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix);

} // namespace Sync
