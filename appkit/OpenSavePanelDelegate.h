#pragma once
#include <QString>

class ErrorObject;

// The delegate of an open or save panel: which locations the panel enables, whether it accepts a
// chosen one (a refusal carries its error), and what becomes of a file name typed into a save
// panel (null keeps the panel open; the delegate has said why).
class OpenSavePanelDelegate {
public:
    virtual ~OpenSavePanelDelegate() = default;
    virtual bool panelShouldEnableUrl(const QString& path) const = 0;
    // The error, when one is given, receives the refusal's.
    virtual bool panelValidateUrl(const QString& path, ErrorObject* error) const = 0;
    virtual QString panelUserEnteredFilename(const QString& fileName, bool confirmed) const = 0;
};
