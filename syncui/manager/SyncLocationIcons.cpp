/*
 * Finds a location's picture by looking up its kind's row, choosing a name by size and loading
 * that name from the program's built-in resources.
 */
#include "syncui/manager/SyncLocationIcons.h"

#include "sync/locations/Target.h"
#include "syncui/manager/LocationKindWindows.h"

#include <QFileInfo>

QPixmap syncSetupImage(const QString& name)
{
    // "Dropbox32" becomes "Dropbox32.tiff", while "Dropbox16.tiff" is used as it is.
    const QString file = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".tiff") : name;
    return QPixmap(QStringLiteral(":/syncui/") + file);
}

QString syncLocationIconName(const Target& target, int size)
{
    // A kind without pictures of its own is drawn as a folder.
    const syncui::LocationKindWindows* windows = syncui::windowsOfKind(target.kind());
    // The folder row must stay in the table, as its pointer is used below without a test.
    if (!windows)
        windows = syncui::windowsOfKind(Sync::kLocationFolder);
    // Any size other than 16 gets the large picture.
    return QString::fromLatin1(size == 16 ? windows->smallIcon : windows->largeIcon);
}

QPixmap syncLocationIcon(const Target& target, int size) { return syncSetupImage(syncLocationIconName(target, size)); }
