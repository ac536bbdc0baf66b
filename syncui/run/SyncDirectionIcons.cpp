/*
 * Turns a link's direction number into the file name of its picture and loads that picture from
 * the application's resources.
 */
#include "syncui/run/SyncDirectionIcons.h"

#include <QPixmap>

QString syncDirectionIconName(int32_t direction)
{
    switch (direction) {
    case 0: return QStringLiteral("SyncBidirectional16.tiff");
    case 1: return QStringLiteral("SyncLocalOverwritesTarget16.tiff");
    case 2: return QStringLiteral("SyncTargetOverwritesLocal16.tiff");
    case 3: return QStringLiteral("SyncNone16.tiff");
    default: return QString();
    }
}

QIcon syncDirectionIcon(int32_t direction)
{
    const QString name = syncDirectionIconName(direction);
    // A direction such as 4 has no name; returning here avoids loading the bare folder path as a
    // picture.
    if (name.isEmpty())
        return QIcon();
    return QIcon(QPixmap(QStringLiteral(":/syncui/") + name));
}
