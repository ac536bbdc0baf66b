/*
 * Lends out a panel delegate made on the first request; the holder owns it, so callers must not
 * delete it or outlive the holder with it.
 */
#include "app/OpenSaveDelegateHolder.h"

#include "appkit/OpenSavePanelDelegate.h"
#include "appkit/services/SyncWindowsService.h"

OpenSaveDelegateHolder::OpenSaveDelegateHolder(SyncWindowsService& syncWindows) : m_syncWindows(syncWindows) {}

OpenSaveDelegateHolder::~OpenSaveDelegateHolder() = default;

const OpenSavePanelDelegate* OpenSaveDelegateHolder::get()
{
    if (!m_delegate)
        m_delegate = m_syncWindows.makeOpenSavePanelDelegate();
    return m_delegate.get();
}
