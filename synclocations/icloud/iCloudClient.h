#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class iCloudFileVersion;

// The one way Kestrin touches iCloud Drive, which on Linux is a folder kept in step by a desktop
// sync client (iCloudDriveFolder.h). Wallets lie flat in the container's Documents folder and are
// addressed by file name. The file operations block inside the container's coordination and may
// run on any thread; the listing completes on a later turn of the starting thread's event loop.
// Held through std::shared_ptr.
class iCloudClient : public std::enable_shared_from_this<iCloudClient> {
public:
    using Completion = std::function<void(bool, const std::optional<ErrorObject>&)>;
    using ListCompletion = std::function<void(const QStringList&, const std::optional<ErrorObject>&)>;

    // The account of the cloud-drive folder now; empty when the folder is missing or unusable
    // (iCloud off).
    static QString iCloudIdentity();
    static bool isiCloudAvailable() { return !iCloudIdentity().isEmpty(); }

    // An empty token stands for the current identity.
    explicit iCloudClient(const QString& token = QString());
    iCloudClient(const iCloudClient&) = delete;
    iCloudClient& operator=(const iCloudClient&) = delete;
    // A listing still pending is dropped without its completion.
    ~iCloudClient();

    QString token() const;
    void setToken(const QString& token);
    // Whether the folder's account is still the one this client works for.
    bool isiCloudAccessible() const;

    // Finds the container when it is not known yet (it stays unknown while the folder is missing).
    void registerForiCloud();
    // Empty while the container is unknown.
    QString iCloudContainerUrl() const;
    QString iCloudDocumentsUrl();

    // An error only when the container cannot be coordinated; a missing file is NO without one.
    bool doesFileExistOniCloud(const QString& fileName, std::optional<ErrorObject>* error);
    // Copies the file out of the container onto the local path, replacing what is there.
    bool copyiCloudFile(const QString& fileName, const QString& localPath, std::optional<ErrorObject>* error);
    // The same copy on a background thread; the completion runs on the main thread.
    void copyiCloudFile(const QString& fileName, const QString& localPath, Completion completion);
    // Puts the local file into the container under the name, replacing a file there, and removes
    // the local file; the Documents folder is made when missing.
    bool moveFileAtUrl(const QString& localPath, const QString& fileName, std::optional<ErrorObject>* error);
    // The names of the wallets in Documents (regular files ending in ".wlt" in any letter case,
    // hidden names skipped), sorted without regard to case. The error is always none. Every
    // listing asked for before the delivery gets the same, newest scan.
    void getListOfWalletsWithCompletion(ListCompletion completion);
    // The unresolved conflict versions of the file, in name order.
    std::vector<std::shared_ptr<iCloudFileVersion>> conflictVersionsForiCloudFile(const QString& fileName);
    // Copies a conflict version onto the local path, replacing what is there; the copy is made
    // writable for its owner.
    bool copyFileVersion(const iCloudFileVersion& version, const QString& localPath, std::optional<ErrorObject>* error);

    // Clients of the same account (equal, non-empty tokens) are equal.
    bool operator==(const iCloudClient& other) const;

private:
    struct Listing;

    // The path of the file in Documents; empty, with the error, for a name that is not a plain
    // file name or while the container is unknown.
    QString documentsFile(const QString& fileName, std::optional<ErrorObject>* error);
    // The work's answer while the container's coordination is held (exclusive when writing);
    // false, with the error, when it cannot be had.
    bool coordinate(bool writing, std::optional<ErrorObject>* error, const std::function<bool()>& work);

    mutable std::mutex m_mutex;
    QString m_token;
    QString m_containerUrl;
    std::shared_ptr<Listing> m_listing;
};
