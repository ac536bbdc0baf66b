#pragma once
#include "base/FolderSystem.h"

namespace platformlibposix {

// The program's standard data folders (kinds 0 to 5 of getStandardFolderPath).
class PosixFolderSystem : public cpplib::FolderSystem {
public:
    bool getFolderPath(uint32_t kind, wchar_t* buffer, const wchar_t* subPath, bool create) override;
};

} // namespace platformlibposix
