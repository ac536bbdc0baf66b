/*
 * Gives the translated text for a direction, with the translation context named outright because a
 * free function has no tr() of its own.
 */
#include "syncui/manager/SyncDirectionTexts.h"

#include <QCoreApplication>

QString syncDirectionString(int32_t direction, const QString& locationName)
{
    switch (direction) {
    case 0: return QCoreApplication::translate("SyncManager", "This wallet synchronizes with %1").arg(locationName);
    case 1: return QCoreApplication::translate("SyncManager", "This wallet overwrites %1").arg(locationName);
    case 2: return QCoreApplication::translate("SyncManager", "%1 overwrites this wallet").arg(locationName);
    // Direction 3, no sync, ends here too.
    default: return QCoreApplication::translate("SyncManager", "None");
    }
}
