#include "sync/views/WalletView.h"

#include "base/UnicodeConversions.h"
#include "sync/log/PrivateFolder.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"

#include <QStandardPaths>

#include <cerrno>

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

    if (!makePrivateFolder(path))
        throw SyncException(IDS_SYNCEXCEPTION_CANTCREATETEMPDIR, folder.c_str());
    return folder;
}

} // namespace Sync
