#pragma once
#include "base/CRefCount.h"

#include <string>
#include <vector>

namespace Sync {

// What a new listing (or one change) did to the files a cloud account's cache knew.
class FileCacheChanges : public cpplib::CRefCount {
public:
    using Names = std::vector<std::wstring>;

    FileCacheChanges() = default;
    FileCacheChanges(const Names* changed, const Names* removed, const Names* added);
    // Each given name is the one entry of its list.
    FileCacheChanges(const std::wstring* changed, const std::wstring* removed, const std::wstring* added);

    bool hasChanges() const { return !changedFiles.empty() || !removedFiles.empty() || !addedFiles.empty(); }

    Names changedFiles;
    Names removedFiles;
    Names addedFiles;
};

} // namespace Sync
