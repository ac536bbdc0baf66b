#include "base/posix/PosixFolderSystem.h"

#include "base/posix/StandardFolders.h"

namespace platformlibposix {

bool PosixFolderSystem::getFolderPath(uint32_t kind, wchar_t* buffer, const wchar_t* subPath, bool create)
{
    return getStandardFolderPath(kind, buffer, subPath, create);
}

} // namespace platformlibposix
