/*
 * Works on wide paths in three ways: editing text in buffers or strings, asking the system about a
 * path, and reading names and paths out of file and folder objects. The system calls go through
 * withPath, which converts the path and stores errno per thread for getLastFileError, so that must
 * be read before the same thread makes another such call.
 */
#include "base/PathUtils.h"

#include "base/UnicodeConversions.h"

#include <cerrno>
#include <cwchar>
#include <sys/stat.h>
#include <vector>

namespace {

thread_local int64_t t_lastFileError = 0;

// Runs a system call on the UTF-8 form of a path and keeps its errno.
template <class Call>
bool withPath(const wchar_t* path, Call call)
{
    std::string utf8;
    // Cleared first so that an error left by earlier code is not stored as this call's.
    errno = 0;
    const bool ok = wideToPath(path, utf8) && call(utf8.c_str()) == 0;
    t_lastFileError = errno;
    return ok;
}

constexpr size_t kItemBuffer = kMaxPathBytes + 1; // a path never has more characters than bytes
constexpr size_t kLargestItemBuffer = 64 * 1024;

// The whole text: a cut path names another item, so a longer one is read again into a larger
// buffer (and then refused by the system calls as too long).
template <class Item>
std::wstring wholeText(const cpplib::TCRefPtr<Item>& item, bool (Item::*get)(wchar_t*, int))
{
    if (!item)
        return {};
    std::vector<wchar_t> buffer(kItemBuffer);
    // Any failure of the getter counts as a short buffer and is retried at four times the size;
    // once the buffer has reached 64 * 1024 characters, the result is empty.
    while (!((*item).*get)(buffer.data(), static_cast<int>(buffer.size()))) {
        if (buffer.size() >= kLargestItemBuffer)
            return {};
        buffer.assign(buffer.size() * 4, 0);
    }
    return buffer.data();
}

template <class Item>
std::wstring nameOf(const cpplib::TCRefPtr<Item>& item)
{
    return wholeText(item, &Item::getName);
}

template <class Item>
std::wstring pathOf(const cpplib::TCRefPtr<Item>& item)
{
    return wholeText(item, &Item::getPath);
}

} // namespace

wchar_t* ensureTrailingSlash(wchar_t* path)
{
    const size_t length = std::wcslen(path);
    // An empty path becomes "/". The buffer needs length + 2 characters, for the slash and the
    // terminator.
    if (length == 0 || path[length - 1] != L'/') {
        path[length] = L'/';
        path[length + 1] = 0;
    }
    return path;
}

void ensureTrailingSlash(std::wstring& path)
{
    if (path.empty() || path.back() != L'/')
        path += L'/';
}

void splitPath(const wchar_t* path, wchar_t** folder, wchar_t** name)
{
    const std::wstring text = path ? path : L"";
    const size_t slash = text.rfind(L'/');
    // "/a" gives "/" and "a"; "a/b" gives "a" and "b"; "a" gives "a" and an empty name.
    const std::wstring folderPart = slash == std::wstring::npos ? text : text.substr(0, slash == 0 ? 1 : slash);
    const std::wstring namePart = slash == std::wstring::npos ? std::wstring() : text.substr(slash + 1);
    auto copy = [](const std::wstring& part) {
        wchar_t* array = new wchar_t[part.size() + 1];
        std::wmemcpy(array, part.c_str(), part.size() + 1);
        return array;
    };
    if (folder)
        *folder = copy(folderPart);
    if (name)
        *name = copy(namePart);
}

const wchar_t* getFileNamePart(const wchar_t* path)
{
    const wchar_t* slash = std::wcsrchr(path, L'/');
    return slash ? slash + 1 : path;
}

bool removeExtension(wchar_t* name)
{
    // "a.tar.gz" becomes "a.tar". Pass a bare name: a dot in a folder part would be found too.
    wchar_t* dot = std::wcsrchr(name, L'.');
    if (!dot || dot == name)
        return false;
    *dot = 0;
    return true;
}

bool appendExtension(wchar_t* path, const wchar_t* extension)
{
    const size_t length = std::wcslen(path);
    const bool dot = extension[0] != L'.' && length > 0 && path[length - 1] != L'.';
    // The check precedes every write, so a refusal leaves the path as it was: 254 characters plus
    // "." and "txt" make 258 and fit.
    if (length + (dot ? 1 : 0) + std::wcslen(extension) > kMaxShortPath)
        return false;
    if (dot)
        path[length] = L'.', path[length + 1] = 0;
    std::wcscat(path, extension);
    return true;
}

bool pathAppend(wchar_t* path, const wchar_t* name)
{
    size_t length = std::wcslen(path);
    // An empty path gets no slash, so a relative name stays relative. A slash added here remains
    // even when the name is then refused.
    if (length >= 1 && length <= kMaxShortPath && path[length - 1] != L'/') {
        path[length++] = L'/';
        path[length] = 0;
    }
    if (length + std::wcslen(name) > kMaxShortPath)
        return false;
    std::wcscat(path, name);
    return true;
}

bool createFolder(const wchar_t* path)
{
    // The program's data folders are its user's alone.
    return withPath(path, [](const char* p) { return mkdir(p, 0700); });
}

bool fileExists(const wchar_t* path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a missing target counts as not existing.
    return withPath(path, [&](const char* p) { return stat(p, &status); });
}

uint32_t getFileAttributes(const wchar_t* path)
{
    return fileExists(path) ? kFileAttributeExists : kInvalidFileAttributes;
}

int64_t getLastFileError() { return t_lastFileError; }

std::wstring getItemName(const cpplib::TCRefPtr<cpplib::File>& file) { return nameOf(file); }

std::wstring getItemName(const cpplib::TCRefPtr<cpplib::Folder>& folder) { return nameOf(folder); }

std::wstring getItemPath(const cpplib::TCRefPtr<cpplib::File>& file) { return pathOf(file); }

std::wstring getItemPath(const cpplib::TCRefPtr<cpplib::Folder>& folder) { return pathOf(folder); }
