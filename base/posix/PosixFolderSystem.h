#pragma once
#include "base/FolderSystem.h"

namespace platformlibposix {

// The program's standard data folders (the kinds of getStandardFolderPath).
class PosixFolderSystem : public cpplib::FolderSystem {
public:
    bool getFolderPath(cpplib::FolderKind kind, wchar_t* buffer, const wchar_t* subPath, bool create) override;
};

} // namespace platformlibposix
