/*
 * Represents a folder by the path it was constructed with. Queries for name, path and existence go
 * to the PosixItemPath member, while parent and children come back as new objects, so moving
 * through folders leaves this one unchanged.
 */
#pragma once
#include "base/FileSystem.h"
#include "base/posix/PosixItemPath.h"

namespace platformlibposix {

// A folder named by a path.
class PosixFolder : public cpplib::Folder {
public:
    explicit PosixFolder(const wchar_t* path) : m_path(path) {}

    bool getName(wchar_t* buffer, int size) override { return m_path.copyName(buffer, size); }
    bool getPath(wchar_t* buffer, int size) override { return m_path.copyPath(buffer, size); }
    cpplib::TCRefPtr<cpplib::Folder> getParentFolder() override;
    bool exists() override { return m_path.exists(); }
    bool childExists(const wchar_t* name) override;
    cpplib::TCRefPtr<cpplib::File> getChildFile(const wchar_t* name) override;
    cpplib::TCRefPtr<cpplib::Folder> getChildFolder(const wchar_t* name) override;

private:
    PosixItemPath m_path;
};

} // namespace platformlibposix
