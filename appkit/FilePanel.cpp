/*
 * Decides whether a panel may end with a path, asking the delegate first and the validation
 * function last and stopping at the first refusal.
 */
#include "appkit/FilePanel.h"

#include "appkit/Alert.h"
#include "appkit/OpenSavePanelDelegate.h"
#include "base/qt/ErrorObject.h"

#include <QFileInfo>

bool FilePanel::accepts(const QString& path) const
{
    if (delegate) {
        if (!delegate->panelShouldEnableUrl(path))
            return false;
        // A null name is the delegate's refusal of what was entered.
        if (kind == Kind::Save && delegate->panelUserEnteredFilename(QFileInfo(path).fileName(), true).isNull())
            return false;
        ErrorObject error;
        if (!delegate->panelValidateUrl(path, &error)) {
            Alert::presentError(error, parentWindow);
            return false;
        }
    }
    return !validate || validate(path);
}
