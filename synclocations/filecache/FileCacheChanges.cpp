/*
 * Copies the given names into the lists of changed, removed and added files, from whole lists or
 * single names; a null pointer adds nothing to its list.
 */
#include "synclocations/filecache/FileCacheChanges.h"

namespace Sync {

FileCacheChanges::FileCacheChanges(const Names* changed, const Names* removed, const Names* added)
{
    if (changed)
        changedFiles = *changed;
    if (removed)
        removedFiles = *removed;
    if (added)
        addedFiles = *added;
}

FileCacheChanges::FileCacheChanges(const std::wstring* changed, const std::wstring* removed, const std::wstring* added)
{
    if (changed)
        changedFiles.push_back(*changed);
    if (removed)
        removedFiles.push_back(*removed);
    if (added)
        addedFiles.push_back(*added);
}

} // namespace Sync
