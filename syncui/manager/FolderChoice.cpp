/*
 * Lets the user pick a folder in an open panel, saves a bookmark for it and writes its path into
 * the given field.
 */
#include "syncui/manager/FolderChoice.h"

#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QUrl>

void chooseFolderIntoField(QLineEdit& pathField, QWidget* sheet)
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.prompt = QCoreApplication::translate("syncui::SyncManagerController", "Select");
    panel.directory = pathField.text();
    panel.parentWindow = sheet;
    const QString path = panel.run();
    // An empty path means no folder was chosen; the field and the bookmarks stay as they were.
    if (path.isEmpty())
        return;
    BookmarkController().saveBookmarkOfSecureUrl(QUrl::fromLocalFile(path));
    pathField.setText(path);
}
