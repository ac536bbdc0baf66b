#pragma once
#include <string>

namespace platformlibposix {

// The path a file or folder object stands for, fixed when it is made: the absolute real path
// when the item exists (see realPath), else the path as given.
class PosixItemPath {
public:
    explicit PosixItemPath(const wchar_t* path);
    // The path as given, never resolved: for an item whose path must not be looked up again.
    static PosixItemPath asGiven(const wchar_t* path);

    const std::wstring& path() const { return m_path; }
    // Copy the text after the last "/" (or the whole path), or the path, into a buffer; false when
    // it had to be cut to size - 1 characters.
    bool copyName(wchar_t* buffer, int size) const;
    bool copyPath(wchar_t* buffer, int size) const;
    // The path cut at its last "/", at least "/"; "/" when the path has no "/".
    std::wstring parentPath() const;
    // The path with "/" and the name appended.
    std::wstring childPath(const wchar_t* name) const;
    bool exists() const;

    // The absolute path of an existing item with every link resolved, as realpath gives it, but for
    // a link in the last component that belongs to another user (but root): such a link, which
    // may have been planted in a folder others can write to, stands for itself. False with errno
    // set when the item does not exist.
    static bool realPath(const wchar_t* path, std::wstring& resolved);

private:
    PosixItemPath() = default;
    std::wstring m_path;
};

} // namespace platformlibposix
