#include "syncui/manager/SyncLocationIcons.h"

#include "sync/Target.h"

#include <QFileInfo>

QPixmap syncSetupImage(const QString& name)
{
    const QString file = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".tiff") : name;
    return QPixmap(QStringLiteral(":/syncui/") + file);
}

QString syncLocationIconName(const Target& target, int size)
{
    // Subclasses of a kind take its picture; every kind not listed is shown as a folder.
    static const char* const kinds[][3] = {
        {"IPhoneTarget", "iPhoneAndIPad16.tiff", "iPhoneAndIPad32"},
        {"AndroidWirelessTarget", "Android16.tiff", "Android32"},
        {"DropboxTarget", "Dropbox16.tiff", "Dropbox32"},
        {"iCloudTarget", "iCloud16.tiff", "iCloud32"},
        {"GDriveTarget", "GoogleDrive16", "GoogleDrive32"},
        {"OneDriveTarget", "OneDrive16", "OneDrive32"},
    };
    const int column = size == 16 ? 1 : 2;
    for (const auto& kind : kinds)
        if (target.isKindOfClass(QString::fromLatin1(kind[0])))
            return QString::fromLatin1(kind[column]);
    return QString::fromLatin1(size == 16 ? "Folder16.tiff" : "Folder32");
}

QPixmap syncLocationIcon(const Target& target, int size) { return syncSetupImage(syncLocationIconName(target, size)); }
