#include "sync/SLDAT.h"

#include "base/UnicodeConversions.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace Sync {

// Working copies of wallets live here: a folder of the user's cache that only the user can enter,
// so that no other local user can read the copies or plant a link in their place.
std::wstring getSyncTempFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw PlatformSyncException(ENOENT, IDS_SYNCEXCEPTION_UNABLETOGETWINTEMPPATH);
    const std::wstring folder = (cache + QStringLiteral("/Velmo Software/Kestrin/Sync")).toStdWString();
    std::string path;
    if (!wideToPath(folder.c_str(), path))
        throw PlatformSyncException(errno, IDS_SYNCEXCEPTION_UNABLETOGETWINTEMPPATH);

    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw SyncException(IDS_SYNCEXCEPTION_CANTCREATETEMPDIR, folder.c_str());
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        throw SyncException(IDS_SYNCEXCEPTION_CANTCREATETEMPDIR, folder.c_str());
    if ((status.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        throw SyncException(IDS_SYNCEXCEPTION_CANTCREATETEMPDIR, folder.c_str());
    return folder;
}

} // namespace Sync
