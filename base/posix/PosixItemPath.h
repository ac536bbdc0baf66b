#pragma once
#include <string>

namespace platformlibposix {

// The path a file or folder object stands for, fixed when it is made: the absolute real path
// when the item exists, else the path as given.
class PosixItemPath {
public:
    explicit PosixItemPath(const wchar_t* path);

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

    // realpath of a wide path; false when the item does not exist or the result does not fit.
    static bool realPath(const wchar_t* path, std::wstring& resolved);

private:
    std::wstring m_path;
};

} // namespace platformlibposix
