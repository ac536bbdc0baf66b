/*
 * Finds a file's parent and deletes the file, both by path.
 */
#include "base/posix/PosixFile.h"

#include "base/UnicodeConversions.h"
#include "base/posix/PosixFolder.h"
#include "base/posix/TreeRemoval.h"

namespace platformlibposix {

cpplib::TCRefPtr<cpplib::Folder> PosixFile::getParentFolder() { return new PosixFolder(m_path.parentPath().c_str()); }

bool PosixFile::remove()
{
    std::string utf8;
    // A path that fails to convert returns false before anything is removed.
    return wideToPath(m_path.path().c_str(), utf8) && removeTree(utf8.c_str());
}

} // namespace platformlibposix
