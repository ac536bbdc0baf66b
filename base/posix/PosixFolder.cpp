/*
 * Derives a folder's parent and children by path. The getters wrap a path computed by m_path in a
 * new object without testing here that it exists; only childExists asks whether something is
 * there.
 */
#include "base/posix/PosixFolder.h"

#include "base/PathUtils.h"
#include "base/posix/PosixFile.h"

namespace platformlibposix {

cpplib::TCRefPtr<cpplib::Folder> PosixFolder::getParentFolder() { return new PosixFolder(m_path.parentPath().c_str()); }

bool PosixFolder::childExists(const wchar_t* name) { return fileExists(m_path.childPath(name).c_str()); }

cpplib::TCRefPtr<cpplib::File> PosixFolder::getChildFile(const wchar_t* name)
{
    return new PosixFile(m_path.childPath(name).c_str());
}

cpplib::TCRefPtr<cpplib::Folder> PosixFolder::getChildFolder(const wchar_t* name)
{
    return new PosixFolder(m_path.childPath(name).c_str());
}

} // namespace platformlibposix
