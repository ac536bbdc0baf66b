#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// How bookmark data is made and resolved. On Linux the data is the path's UTF-8 bytes, made
// directly whenever the file or folder exists and is readable (pathBookmarks()); tests hand a
// controller their own.
class BookmarkAccess {
public:
    virtual ~BookmarkAccess() = default;
    virtual std::optional<QByteArray> makeBookmarkData(const QString& path) = 0;
    virtual std::optional<QString> resolveBookmarkData(const QByteArray& data) = 0;
    // Whether the user's approval of a file can give access that the file system refused. Not on
    // Linux, where files open by their path and their permissions alone decide: no approval is
    // ever asked for there.
    virtual bool approvalGrantsAccess() const = 0;

    // The program's own, made when first asked.
    static BookmarkAccess& pathBookmarks();
};

// The remembered approvals of files and folders, in "Bookmarks.plist" of the Kestrin folder:
// a binary property list whose root dictionary maps each path to its bookmark data. The file is
// rewritten whole, atomically, on every change.
class BookmarkController {
public:
    enum Type { WalletFile = 0, Folder = 1 };

    explicit BookmarkController(BookmarkAccess& access = BookmarkAccess::pathBookmarks()) : m_access(access) {}

    // The saved data, else data made directly, else (when prompting, and only where an approval
    // grants access) the user's approval; the data obtained is saved. Empty when none.
    QByteArray getBookmarkForUrl(const QUrl& url, int type, bool doPrompt = true);
    void saveBookmarkOfSecureUrl(const QUrl& url);
    void saveBookmark(const QByteArray& data, const QUrl& url);
    void removeBookmarkForUrl(const QUrl& url);
    void removeAllBookmarks();
    // The path a saved bookmark names; none when it cannot be resolved.
    std::optional<QString> resolveBookmark(const QByteArray& data);

    static QString bookmarkFilePath();
    static bool doesBookmarkFileExist();
    // Empty when the file is missing or unreadable.
    static QMap<QString, QByteArray> getBookmarkDictionary();

    // The approval panel's rule: only the very file or folder asked for.
    bool shouldEnablePath(const QString& path) const;

private:
    QByteArray promptToApproveAccessToUrl(const QUrl& url, int type);
    static void writeDictionary(const QMap<QString, QByteArray>& dictionary);

    BookmarkAccess& m_access;
    QString m_approvalPath;
    int m_approvalType = -1;
};
