#include "sync/locations/SyncLocation.h"

namespace Sync {

SyncLocation::SyncLocation(uint32_t kind, const wchar_t* name, const wchar_t* location)
    : m_kind(kind), m_location(location ? location : L""), m_name(name ? name : L"")
{}

void SyncLocation::prepareForSync(const std::wstring&, uint32_t) {}

bool SyncLocation::isAvailable(const std::wstring&, SyncLinkInfo&, const RunLocations&, Log&) { return true; }

bool SyncLocation::checkBeforeSync(WalletView&, WalletView&, LastSyncView&, SyncLinkInfo&, Log&) { return true; }

bool SyncLocation::beforeSync(WalletView&, WalletView&, LastSyncView&, uint32_t, SyncLinkInfo&, Log&) { return true; }

void SyncLocation::afterSync(WalletView&, WalletView&, LastSyncView&, bool, bool, bool, SyncLinkInfo&, Log&) {}

} // namespace Sync
