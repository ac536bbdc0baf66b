/*
 * Answers folder lookups by passing the arguments unchanged to getStandardFolderPath and returning
 * its result.
 */
#include "base/posix/PosixFolderSystem.h"

#include "base/posix/StandardFolders.h"

namespace platformlibposix {

bool PosixFolderSystem::getFolderPath(cpplib::FolderKind kind, wchar_t* buffer, const wchar_t* subPath, bool create)
{
    return getStandardFolderPath(kind, buffer, subPath, create);
}

} // namespace platformlibposix
