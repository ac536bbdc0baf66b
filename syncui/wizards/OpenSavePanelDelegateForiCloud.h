#pragma once
#include "appkit/OpenSavePanelDelegate.h"

// The guard of the wallet open and save panels against iCloud Drive: wallets are synced with iCloud
// Drive through the sync manager, not kept in it. It refused iCloud Drive only on systems older
// than any this program runs on; here wallets may be kept in the iCloud Drive folder like in any
// other, so every location is enabled and every choice accepted.
class OpenSavePanelDelegateForiCloud : public OpenSavePanelDelegate {
public:
    bool panelShouldEnableUrl(const QString& path) const override;
    // True; the error is left alone.
    bool panelValidateUrl(const QString& path, ErrorObject* error) const override;
    // The typed file name, unchanged, before and once confirmed.
    QString panelUserEnteredFilename(const QString& fileName, bool confirmed) const override;
};
