/*
 * Keeps a dictionary from local paths to bookmark bytes in one property list on disk, and obtains
 * an entry when a path has none. A request goes to the saved dictionary, then to the access
 * object, then, where that object allows it, to an open panel that accepts only the path asked
 * for; what is obtained is saved. The controller holds no copy of the dictionary: a lookup loads
 * the file, and a change to one entry loads, alters and rewrites it whole. The two approval
 * members carry the request from the prompt to shouldEnablePath, so they must be set before the
 * panel runs.
 */
#include "appkit/BookmarkController.h"

#include "appkit/Alert.h"
#include "appkit/BinaryPropertyList.h"
#include "appkit/FileCopy.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("BookmarkController", text); }

class PathBookmarks : public BookmarkAccess {
public:
    std::optional<QByteArray> makeBookmarkData(const QString& path) override
    {
        const QFileInfo file(path);
        if (!file.exists() || !file.isReadable())
            return std::nullopt;
        return path.toUtf8();
    }
    std::optional<QString> resolveBookmarkData(const QByteArray& data) override
    {
        const QString path = QString::fromUtf8(data);
        // Checked again here because the file may have gone since its bookmark was made. Existence
        // is enough at this point, while making the data also asks for read permission.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return std::nullopt;
        return path;
    }
    bool approvalGrantsAccess() const override { return false; }
};

} // namespace

BookmarkAccess& BookmarkAccess::pathBookmarks()
{
    static PathBookmarks paths;
    return paths;
}

QString BookmarkController::bookmarkFilePath()
{
    return QDir(FolderUtilities::KestrinFolder(true)).filePath("Bookmarks.plist");
}

bool BookmarkController::doesBookmarkFileExist() { return QFileInfo::exists(bookmarkFilePath()); }

QMap<QString, QByteArray> BookmarkController::getBookmarkDictionary()
{
    QFile file(bookmarkFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bytes that do not parse count as an empty dictionary, just as a missing file does.
    return BinaryPropertyList::readDictionary(file.readAll()).value_or(QMap<QString, QByteArray>());
}

void BookmarkController::writeDictionary(const QMap<QString, QByteArray>& dictionary)
{
    QString error;
    // A failed write is reported on stderr only. Callers get no result, so getBookmarkForUrl still
    // returns the data it obtained even when that was not saved.
    if (!writeFileReplacing(bookmarkFilePath(), BinaryPropertyList::writeDictionary(dictionary), &error))
        std::fprintf(stderr, "Kestrin: the bookmarks could not be saved: %s\n", qPrintable(error));
}

QByteArray BookmarkController::getBookmarkForUrl(const QUrl& url, int type, bool doPrompt)
{
    const QString path = url.toLocalFile();
    const QMap<QString, QByteArray> dictionary = getBookmarkDictionary();
    // A saved entry is answered as it stands, without checking that its path still exists;
    // resolveBookmark is where that shows.
    if (dictionary.contains(path))
        return dictionary.value(path);
    QByteArray data = m_access.makeBookmarkData(path).value_or(QByteArray());
    // With the path bookmarks approvalGrantsAccess() is false, so a missing or unreadable file
    // ends up with empty data here and no panel.
    if (data.isEmpty() && doPrompt && m_access.approvalGrantsAccess())
        data = promptToApproveAccessToUrl(url, type);
    // Empty data must not be saved: the lookup above would then find the entry and return it on
    // later calls, without trying the access object again.
    if (!data.isEmpty())
        saveBookmark(data, url);
    return data;
}

void BookmarkController::saveBookmarkOfSecureUrl(const QUrl& url)
{
    // Makes the data afresh and replaces an entry already there, where getBookmarkForUrl would
    // return the old one. When no data can be made, the old entry stays.
    if (const std::optional<QByteArray> data = m_access.makeBookmarkData(url.toLocalFile()))
        saveBookmark(*data, url);
}

void BookmarkController::saveBookmark(const QByteArray& data, const QUrl& url)
{
    QMap<QString, QByteArray> dictionary = getBookmarkDictionary();
    dictionary.insert(url.toLocalFile(), data);
    writeDictionary(dictionary);
}

void BookmarkController::removeBookmarkForUrl(const QUrl& url)
{
    QMap<QString, QByteArray> dictionary = getBookmarkDictionary();
    dictionary.remove(url.toLocalFile());
    writeDictionary(dictionary);
}

void BookmarkController::removeAllBookmarks() { writeDictionary({}); }

std::optional<QString> BookmarkController::resolveBookmark(const QByteArray& data)
{
    return m_access.resolveBookmarkData(data);
}

bool BookmarkController::shouldEnablePath(const QString& path) const
{
    const QFileInfo chosen(path);
    const QFileInfo asked(m_approvalPath);
    // Cleaning drops a trailing slash and "." or ".." parts, so /home/a/docs/ matches
    // /home/a/docs. The comparison is of text only and does not follow links.
    if (m_approvalType == Folder)
        return QDir::cleanPath(chosen.absoluteFilePath()) == QDir::cleanPath(m_approvalPath);
    // The folder is compared cleaned and the name exactly: with /w/a.wlt asked for, /w/./a.wlt
    // passes and /w/b.wlt does not.
    if (m_approvalType == WalletFile)
        return QDir::cleanPath(chosen.absolutePath()) == QDir::cleanPath(asked.absolutePath()) &&
               chosen.fileName() == asked.fileName();
    // The type starts at -1, so every path is refused until a prompt has set what is asked for.
    return false;
}

QByteArray BookmarkController::promptToApproveAccessToUrl(const QUrl& url, int type)
{
    m_approvalPath = url.toLocalFile();
    m_approvalType = type;
    if (!UserPreferences::approvalExplanationDisplayed()) {
        Alert::showAlertWithTitle(
            tr("Approval Prompts"),
            tr("As part of supporting Apple's App Sandbox security, Kestrin may ask you to approve access to certain "
               "files or folders (typically for our Tandrel synchronization engine). Simply select the requested file "
               "or folder and press 'Approve' to give Kestrin your approval to access the file.") +
                "\r\n\r\n" + tr("You'll only be prompted once for each file or folder that needs approval."),
            tr("OK"), QString());
        // Set after the alert has been shown, so later prompts go straight to the panel.
        UserPreferences::setApprovalExplanationDisplayed(true);
    }
    const QFileInfo asked(m_approvalPath);
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.prompt = tr("Approve");
    panel.canChooseFiles = type == WalletFile;
    panel.canChooseDirectories = type == Folder;
    if (type == Folder) {
        panel.title = tr("Approve Folder Access");
        panel.directory = m_approvalPath;
        panel.message = tr("The folder '%1' needs to be approved for access by Kestrin. \n Please select this folder "
                           "from the list below and click the Approve button.")
                            .arg(m_approvalPath);
    } else {
        panel.title = tr("Approve Wallet Access");
        // The panel opens in the folder that holds the wallet, with its name filled in; for a
        // folder request it opens at the folder itself.
        panel.directory = asked.absolutePath();
        panel.fileName = asked.fileName();
        panel.allowedFileTypes = {"wlt"};
        panel.message = tr("The wallet named '%1' in '%2' needs to be approved for access by Kestrin. \n Please select "
                           "the file named '%1' from the list below and click the Approve button.")
                            .arg(asked.fileName(), asked.absolutePath());
    }
    panel.validate = [this](const QString& path) { return shouldEnablePath(path); };
    const QString chosen = panel.run();
    // A null path means the user cancelled. The empty answer is not saved by getBookmarkForUrl, so
    // a later call can ask again.
    if (chosen.isNull())
        return QByteArray();
    const std::optional<QByteArray> data = m_access.makeBookmarkData(chosen);
    if (!data)
        std::fprintf(stderr, "Get bookmark: %s\n", qPrintable(tr("no bookmark could be made")));
    return data.value_or(QByteArray());
}
