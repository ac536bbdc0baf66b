#pragma once
#include "base/CRefCount.h"

#include <cstdint>
#include <string>

namespace cpplib {

// Folder paths are wide texts in buffers of kFolderPathSize characters.
constexpr int kFolderPathSize = 260;

// The program's own data folders, each below the user's data folder / "Velmo Software" / "Kestrin".
enum class FolderKind : uint32_t {
    Images = 0,          // "Images"
    Templates = 1,       // "Templates"
    TemplateBackups = 2, // "Templates/Backup"
    SyncData = 3,        // "Tandrel"
    LocalSyncData = 4,   // "Tandrel", in the local data folder
    Product = 5,         // the product folder itself, in the local data folder
};
constexpr FolderKind kLastFolderKind = FolderKind::Product;

class FolderSystem : public CRefCount {
public:
    // buffer holds kFolderPathSize wide characters.
    virtual bool getFolderPath(FolderKind kind, wchar_t* buffer, const wchar_t* subPath, bool create) = 0;

    // The folder's path, or empty when it cannot be named or made.
    std::wstring folderPath(FolderKind kind, const wchar_t* subPath, bool create);
};

} // namespace cpplib
