#pragma once
#include <QString>

class ErrorObject;

// The guard of the wallet open and save panels against iCloud Drive. Wallets may be stored in an
// iCloud Drive folder on every system this program runs on (the guard only refused them on systems
// older than any Linux stand-in), so every item is enabled and every choice accepted.
class OpenSavePanelDelegateForiCloud {
public:
    bool panelShouldEnableUrl(const QString& path) const;
    // True; the error is left alone.
    bool panelValidateUrl(const QString& path, ErrorObject* error) const;
    // The typed file name, unchanged.
    QString panelUserEnteredFilename(const QString& fileName, bool confirmed) const;
};
