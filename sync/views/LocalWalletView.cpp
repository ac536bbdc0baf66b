/*
 * Ties both file views to the shared sync context and adds a one-time format conversion to the
 * folder view's open.
 */
#include "sync/views/LocalWalletView.h"

#include "sync/log/TandrelSyncContext.h"

namespace Sync {

LocalWalletView::LocalWalletView(const wchar_t* path, const wchar_t* locationPath)
    : WalletFileView(TandrelSyncContext::instance(), path, locationPath)
{}

FolderWalletView::FolderWalletView(const wchar_t* path, const wchar_t* locationPath)
    : WalletFileView(TandrelSyncContext::instance(), path, locationPath)
{}

void FolderWalletView::open(uint32_t mode)
{
    if ((mode == kOpenReadWrite || mode == kOpenOrCreate) && m_convertPending) {
        convertToCurrentVersion(m_path);
        // Cleared after the conversion, so one that throws is tried again.
        m_convertPending = false;
    }
    WalletFileView::open(mode);
}

} // namespace Sync
