/*
 * Keeps the process-wide OpenWallets pointer, null until set and not owned.
 */
#include "appkit/services/OpenWallets.h"

namespace {

OpenWallets* sharedWallets = nullptr;

} // namespace

OpenWallets* OpenWallets::shared() { return sharedWallets; }

void OpenWallets::setShared(OpenWallets* wallets) { sharedWallets = wallets; }
