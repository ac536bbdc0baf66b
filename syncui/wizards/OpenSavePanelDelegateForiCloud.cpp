/*
 * Puts no restriction on a file panel: each location and choice is accepted, and typed names come
 * back unchanged.
 */
#include "syncui/wizards/OpenSavePanelDelegateForiCloud.h"

bool OpenSavePanelDelegateForiCloud::panelShouldEnableUrl(const QString&) const { return true; }

bool OpenSavePanelDelegateForiCloud::panelValidateUrl(const QString&, ErrorObject*) const { return true; }

QString OpenSavePanelDelegateForiCloud::panelUserEnteredFilename(const QString& fileName, bool) const
{
    return fileName;
}
