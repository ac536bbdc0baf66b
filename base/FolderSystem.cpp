/*
 * Wraps the buffer-based virtual getFolderPath so that callers get a string, empty on failure.
 */
#include "base/FolderSystem.h"

namespace cpplib {

std::wstring FolderSystem::folderPath(FolderKind kind, const wchar_t* subPath, bool create)
{
    wchar_t buffer[kFolderPathSize] = {};
    if (!getFolderPath(kind, buffer, subPath, create))
        return std::wstring();
    return buffer;
}

} // namespace cpplib
