/*
 * Holds the path of a file or folder item and derives its name, parent and child paths from the
 * text alone. The constructor tries to resolve the path once and falls back to the given text;
 * only exists goes back to the file system afterwards.
 */
#include "base/posix/PosixItemPath.h"

#include "base/PathUtils.h"
#include "base/UnicodeConversions.h"
#include "base/WideText.h"
#include "base/posix/OwnLinks.h"

#include <cerrno>
#include <sys/stat.h>

namespace platformlibposix {

namespace {
bool copyBounded(const std::wstring& text, wchar_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    boundedWcsCopy(buffer, static_cast<unsigned long>(size), text.c_str());
    // The terminator needs one place: five characters fit a size of 6, but a size of 5 gives
    // false.
    return text.size() < static_cast<size_t>(size);
}
} // namespace

PosixItemPath::PosixItemPath(const wchar_t* path)
{
    if (!realPath(path, m_path))
        m_path = path ? path : L"";
}

PosixItemPath PosixItemPath::asGiven(const wchar_t* path)
{
    PosixItemPath item;
    item.m_path = path ? path : L"";
    return item;
}

bool PosixItemPath::realPath(const wchar_t* path, std::wstring& resolved)
{
    std::string utf8;
    std::string real;
    if (!path || !wideToPath(path, utf8) || !resolveOwnLinks(utf8, real))
        return false;
    std::wstring wide = utf8ToWString(real.c_str());
    if (wide.empty()) {
        errno = EILSEQ; // the system's name is not UTF-8
        return false;
    }
    // Written only on success, which lets the constructor pass m_path itself and then fall back.
    resolved = std::move(wide);
    return true;
}

bool PosixItemPath::copyName(wchar_t* buffer, int size) const
{
    return copyBounded(getFileNamePart(m_path.c_str()), buffer, size);
}

bool PosixItemPath::copyPath(wchar_t* buffer, int size) const { return copyBounded(m_path, buffer, size); }

std::wstring PosixItemPath::parentPath() const
{
    const size_t slash = m_path.rfind(L'/');
    // /a/b gives /a, while /a has its only slash at position 0 and gives the root.
    if (slash == std::wstring::npos || slash == 0)
        return L"/";
    return m_path.substr(0, slash);
}

std::wstring PosixItemPath::childPath(const wchar_t* name) const
{
    std::wstring child = m_path;
    ensureTrailingSlash(child);
    return child + (name ? name : L"");
}

bool PosixItemPath::exists() const { return fileExists(m_path.c_str()); }

} // namespace platformlibposix
