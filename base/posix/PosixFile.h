/*
 * Answers questions about a file by passing them to one stored path object, so an object can exist
 * for a path where there is no file.
 */
#pragma once
#include "base/FileSystem.h"
#include "base/posix/PosixItemPath.h"

#include <utility>

namespace platformlibposix {

// A file named by a path; it never holds the file open.
class PosixFile : public cpplib::File {
public:
    explicit PosixFile(const wchar_t* path) : m_path(path) {}

    bool getName(wchar_t* buffer, int size) override { return m_path.copyName(buffer, size); }
    bool getPath(wchar_t* buffer, int size) override { return m_path.copyPath(buffer, size); }
    cpplib::TCRefPtr<cpplib::Folder> getParentFolder() override;
    bool exists() override { return m_path.exists(); }
    bool remove() override;

    const std::wstring& path() const { return m_path.path(); }

protected:
    explicit PosixFile(PosixItemPath path) : m_path(std::move(path)) {}
    // Lets a derived class repoint the object: name, path, parent, existence and removal all
    // follow the new path.
    void setPath(PosixItemPath path) { m_path = std::move(path); }

private:
    PosixItemPath m_path;
};

} // namespace platformlibposix
