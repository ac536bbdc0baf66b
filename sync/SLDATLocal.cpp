/*
 * Both wallets hand SLDATDBWallet the shared sync context; the folder wallet also converts its
 * file once, before the base class opens it.
 */
#include "sync/SLDATLocal.h"

#include "sync/TandrelSyncContext.h"

namespace Sync {

SLDATLocal::SLDATLocal(const wchar_t* path, const wchar_t* locationPath)
    : SLDATDBWallet(TandrelSyncContext::instance(), path, locationPath)
{}

SLDATFolder::SLDATFolder(const wchar_t* path, const wchar_t* locationPath)
    : SLDATDBWallet(TandrelSyncContext::instance(), path, locationPath)
{}

void SLDATFolder::open(uint32_t mode)
{
    // Opening as source or destination leaves the conversion pending for a later open.
    if ((mode == kOpenReadWrite || mode == kOpenOrCreate) && m_convertPending) {
        convertToCurrentVersion(m_path);
        // Cleared only after the conversion returns, so one that throws is tried again.
        m_convertPending = false;
    }
    SLDATDBWallet::open(mode);
}

} // namespace Sync
