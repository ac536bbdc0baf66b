/*
 * Turns a folder picked by the user into the full path for a downloaded wallet. The panel checks
 * the folder for a file of the same name, then a bookmark is saved for the resulting path. Where
 * nothing exists there yet, a placeholder file is created first, which also proves that the folder
 * can be written to.
 */
#include "syncui/wizards/WalletDestination.h"

#include "appkit/Alert.h"
#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"
#include "base/qt/ErrorObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool validateDestinationFolder(const QString& folder, const QString& walletName)
{
    // The question comes up only on a name clash: for "a" in /docs, only when /docs/a exists.
    if (!QFileInfo::exists(QDir(folder).filePath(walletName)))
        return true;
    return Alert::showYesNoAlertWithTitle(
        QObject::tr("Use Existing File?"),
        QObject::tr("A wallet file with the same name already exists in this location. Do you want to sync with the "
                    "existing file?"));
}

// Leaves a bookmark of the wallet's new place; false (error shown) when the placeholder cannot be
// written there.
bool urlChosenForWallet(QWidget* parent, const QString& path)
{
    BookmarkController bookmarks;
    const QUrl url = QUrl::fromLocalFile(path);
    // An existing file was already agreed to in the panel, so it is bookmarked as it stands, with
    // no write test.
    if (QFileInfo::exists(path)) {
        bookmarks.saveBookmarkOfSecureUrl(url);
        return true;
    }
    // An empty file, never over an existing one, so that the bookmark names a place the later sync
    // may write; it is removed again at once.
    const QByteArray encoded = QFile::encodeName(path);
    // With O_EXCL the call fails if anything has taken the name since the check above, even a
    // dangling symbolic link, which exists() reports as absent. Mode 0600 keeps the placeholder to
    // its owner.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Copied at once, because the calls that build the message may change errno.
        const int failure = errno;
        Alert::presentError(
            ErrorObject(
                QStringLiteral("NSPOSIXErrorDomain"), failure,
                {{ErrorObject::localizedDescriptionKey,
                  QObject::tr("The file \u201c%1\u201d couldn\u2019t be saved in the folder \u201c%2\u201d. (%3)")
                      .arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath(),
                           QString::fromLocal8Bit(std::strerror(failure)))}}),
            parent);
        return false;
    }
    ::close(fd);
    // Must come before the unlink, while the file is still there to be bookmarked.
    bookmarks.saveBookmarkOfSecureUrl(url);
    ::unlink(encoded.constData());
    return true;
}

} // namespace

QString chooseWalletDestination(QWidget* parent, const QString& walletName)
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.prompt = QObject::tr("Choose");
    panel.message = QObject::tr("Please choose the location where the downloaded wallet will be saved.");
    panel.title = panel.message;
    panel.parentWindow = parent;
    panel.validate = [&walletName](const QString& folder) { return validateDestinationFolder(folder, walletName); };
    const QString folder = panel.run();
    if (folder.isEmpty())
        return QString();
    // Joined just as in the folder check, so the path returned is the one that was checked.
    const QString path = QDir(folder).filePath(walletName);
    return urlChosenForWallet(parent, path) ? path : QString();
}
