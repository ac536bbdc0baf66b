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
    const bool small = size == 16;
    switch (target.kind()) {
    case Sync::kLocationIPhone: return small ? "iPhoneAndIPad16.tiff" : "iPhoneAndIPad32";
    case Sync::kLocationAndroidWireless: return small ? "Android16.tiff" : "Android32";
    case Sync::kLocationDropbox: return small ? "Dropbox16.tiff" : "Dropbox32";
    case Sync::kLocationICloud: return small ? "iCloud16.tiff" : "iCloud32";
    case Sync::kLocationGoogleDrive: return small ? "GoogleDrive16" : "GoogleDrive32";
    case Sync::kLocationOneDrive: return small ? "OneDrive16" : "OneDrive32";
    case Sync::kLocationFolder: break;
    }
    return small ? "Folder16.tiff" : "Folder32";
}

QPixmap syncLocationIcon(const Target& target, int size) { return syncSetupImage(syncLocationIconName(target, size)); }
