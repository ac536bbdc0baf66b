/*
 * Builds a path ending in ".cwlt" in the sync temporary folder, or an empty string when the folder
 * or the name cannot be had.
 */
#include "synclocations/cloudcache/TempCopyPath.h"

#include "base/PlatformFactory.h"
#include "sync/log/SyncException.h"
#include "sync/views/WalletView.h"

#include <atomic>

namespace Sync {

std::wstring makeTempCopyPath()
{
    static std::atomic<int> counter = 1;
    std::wstring folder;
    try {
        folder = getSyncTempFolder();
    } catch (const SyncException&) {
        return std::wstring();
    }
    const cpplib::TCRefPtr<cpplib::FileSystem> fileSystem = GetPlatform()->getFileSystem();
    std::wstring path = fileSystem->makeTempFileName(folder.c_str(), L"CWLTCopy", counter++);
    if (path.empty())
        return path;
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.rfind(L'/');
    // Only a dot after the last slash starts an extension: "/t.d/x.tmp" is cut to "/t.d/x", while
    // "/t.d/x" keeps its folder's dot.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        path.erase(dot);
    path += L".cwlt";
    fileSystem->deleteFile(path.c_str());
    return path;
}

} // namespace Sync
