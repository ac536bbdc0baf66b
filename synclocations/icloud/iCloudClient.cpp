/*
 * Finds, copies, replaces and lists wallets in a cloud-drive folder. Checking, copying out or
 * replacing a wallet by name goes through documentsFile, which finds the container and builds the
 * path, and then coordinate, which holds the container's coordination while the work runs.
 * Listings gather in a shared Listing instead, and one queued timer turn scans once and answers
 * them together. m_mutex guards the token and the container path, while Listing has a mutex of its
 * own; listing completions run with neither held.
 */
#include "synclocations/icloud/iCloudClient.h"

#include "base/NoCaseCompare.h"
#include "base/PlatformFactory.h"
#include "synclocations/clouddrive/CloudWalletThreads.h"
#include "synclocations/icloud/iCloudCoordination.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudFileError.h"
#include "synclocations/icloud/iCloudFileVersion.h"
#include "synclocations/icloud/iCloudIdentityFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>

// The completions of the listings asked for since the last delivery; shared with the delivery
// that is queued, so that a client gone meanwhile drops them.
struct iCloudClient::Listing {
    std::mutex mutex;
    std::vector<ListCompletion> pending;
    // True from the queuing of a timer turn until that turn takes the pending completions.
    bool queued = false;
};

namespace {

QStringList scanWalletNames(const QString& documents)
{
    QStringList names;
    if (documents.isEmpty())
        return names;
    // Without QDir::Hidden the filter leaves out names that begin with a dot.
    for (const QFileInfo& entry : QDir(documents).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        // The dot is part of the match: "A.WLT" is taken, "A.cwlt" is not.
        if (name.endsWith(QStringLiteral(".wlt"), Qt::CaseInsensitive))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = wcsCompareNoCase(a.toStdWString().c_str(), b.toStdWString().c_str());
        // Names that differ only in case fall back to an exact comparison, so their order is
        // fixed: "A.wlt" comes before "a.wlt".
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

bool isPlainFileName(const QString& name)
{
    // Keeps the path inside Documents: ".." and "a/b" are refused. A null character is refused
    // because the path later travels as a C string and would be cut short there.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::wstring wide(const QString& text) { return text.toStdWString(); }

void setError(std::optional<ErrorObject>* error, int errorNumber)
{
    if (error)
        *error = iCloudFileError(errorNumber);
}

// Copies with the file's data and attributes, replacing what is at the destination.
bool copyFile(const QString& from, const QString& to, std::optional<ErrorObject>* error)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    if (files->copyFile(wide(from).c_str(), wide(to).c_str(), true))
        return true;
    setError(error, files->getLastError());
    return false;
}

} // namespace

QString iCloudClient::iCloudIdentity() { return iCloudIdentityFile::currentToken(iCloudDriveFolder::path()); }

// When iCloud is off and no token is given, the token stays empty and the client counts as
// inaccessible until setToken supplies one.
iCloudClient::iCloudClient(const QString& token)
    : m_token(token.isEmpty() ? iCloudIdentity() : token), m_listing(std::make_shared<Listing>())
{}

iCloudClient::~iCloudClient()
{
    std::lock_guard lock(m_listing->mutex);
    // The queued turn holds the Listing but not the client, so emptying the list is what stops it
    // from calling back.
    m_listing->pending.clear();
}

QString iCloudClient::token() const
{
    std::lock_guard lock(m_mutex);
    return m_token;
}

void iCloudClient::setToken(const QString& token)
{
    std::lock_guard lock(m_mutex);
    m_token = token;
}

bool iCloudClient::isiCloudAccessible() const
{
    const QString own = token();
    // Two empty strings would compare equal while iCloud is off, hence the separate test for an
    // empty token.
    return !own.isEmpty() && own == iCloudIdentity();
}

void iCloudClient::registerForiCloud()
{
    std::lock_guard lock(m_mutex);
    // A container once found is kept, even if the folder disappears later.
    if (!m_containerUrl.isEmpty())
        return;
    const QString folder = iCloudDriveFolder::path();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        m_containerUrl = iCloudDriveFolder::containerPath(folder);
}

QString iCloudClient::iCloudContainerUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_containerUrl;
}

// Call without m_mutex held: both calls below lock it, and it is not recursive.
QString iCloudClient::iCloudDocumentsUrl()
{
    registerForiCloud();
    const QString container = iCloudContainerUrl();
    return container.isEmpty() ? QString() : iCloudDriveFolder::documentsPath(container);
}

// An unknown container is reported as ENOENT before the name is looked at; a bad name gives
// EINVAL.
QString iCloudClient::documentsFile(const QString& fileName, std::optional<ErrorObject>* error)
{
    const QString documents = iCloudDocumentsUrl();
    if (documents.isEmpty()) {
        setError(error, ENOENT);
        return {};
    }
    if (!isPlainFileName(fileName)) {
        setError(error, EINVAL);
        return {};
    }
    return documents + QLatin1Char('/') + fileName;
}

// The container must have been looked up first, which documentsFile or registerForiCloud does. The
// work runs on the calling thread and reports its own errors.
bool iCloudClient::coordinate(bool writing, std::optional<ErrorObject>* error, const std::function<bool()>& work)
{
    iCloudCoordination coordination(iCloudContainerUrl(),
                                    writing ? iCloudCoordination::Writing : iCloudCoordination::Reading);
    if (!coordination.isHeld()) {
        setError(error, coordination.error());
        return false;
    }
    return work();
}

bool iCloudClient::doesFileExistOniCloud(const QString& fileName, std::optional<ErrorObject>* error)
{
    const QString path = documentsFile(fileName, error);
    return !path.isEmpty() &&
           coordinate(false, error, [&] { return GetPlatform()->getFileSystem()->fileExists(wide(path).c_str()); });
}

bool iCloudClient::copyiCloudFile(const QString& fileName, const QString& localPath, std::optional<ErrorObject>* error)
{
    const QString path = documentsFile(fileName, error);
    // The copy is written beside the local file and renamed over it, which replaces it.
    return !path.isEmpty() && coordinate(false, error, [&] { return copyFile(path, localPath, error); });
}

void iCloudClient::copyiCloudFile(const QString& fileName, const QString& localPath, Completion completion)
{
    using Outcome = std::pair<bool, std::optional<ErrorObject>>;
    // Keeps the client alive until the background copy ends. It needs a client already owned by a
    // shared_ptr; otherwise shared_from_this throws.
    std::shared_ptr<iCloudClient> self = shared_from_this();
    answerOnMainThread<Outcome>(
        [self, fileName, localPath] {
            std::optional<ErrorObject> error;
            const bool copied = self->copyiCloudFile(fileName, localPath, &error);
            return Outcome(copied, error);
        },
        [completion = std::move(completion)](Outcome outcome) {
            if (completion)
                completion(outcome.first, outcome.second);
        });
}

bool iCloudClient::moveFileAtUrl(const QString& localPath, const QString& fileName, std::optional<ErrorObject>* error)
{
    const QString path = documentsFile(fileName, error);
    if (path.isEmpty())
        return false;
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    return coordinate(true, error, [&] {
        const std::wstring documents = wide(iCloudDocumentsUrl());
        // A rename within one file system; across file systems (the working copies lie in the
        // private temporary folder) a copy to a temporary name in Documents, flushed and renamed
        // over the destination, after which the local file goes.
        if ((files->isDirectory(documents.c_str()) || files->createDirectoryPath(documents.c_str())) &&
            files->moveFile(wide(localPath).c_str(), wide(path).c_str()))
            return true;
        setError(error, files->getLastError());
        return false;
    });
}

void iCloudClient::getListOfWalletsWithCompletion(ListCompletion completion)
{
    const QString documents = iCloudDocumentsUrl();
    std::shared_ptr<Listing> listing = m_listing;
    std::lock_guard lock(listing->mutex);
    listing->pending.push_back(std::move(completion));
    // Three requests before the turn comes give one timer, one scan and three completions.
    if (listing->queued)
        return;
    listing->queued = true;
    QTimer::singleShot(0, [listing, documents] {
        std::vector<ListCompletion> completions;
        {
            std::lock_guard deliveryLock(listing->mutex);
            // Taken out under the lock but called after it is released, so a completion may ask
            // for another listing, which then queues a new turn.
            completions.swap(listing->pending);
            listing->queued = false;
        }
        if (completions.empty())
            return;
        // An unknown container gives an empty path and so an empty list, which is still delivered.
        const QStringList names = scanWalletNames(documents);
        for (const ListCompletion& done : completions)
            if (done)
                done(names, std::nullopt);
    });
}

std::vector<std::shared_ptr<iCloudFileVersion>> iCloudClient::conflictVersionsForiCloudFile(const QString& fileName)
{
    std::vector<std::shared_ptr<iCloudFileVersion>> versions;
    // The path serves only to check the name and the container. The versions of "A.wlt" lie in
    // Documents/.conflicts/A.wlt, and a folder that does not exist gives an empty list.
    const QString path = documentsFile(fileName, nullptr);
    if (path.isEmpty())
        return versions;
    const QString folder = iCloudDocumentsUrl() + QStringLiteral("/.conflicts/") + fileName;
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    for (const QString& name : names)
        versions.push_back(std::make_shared<iCloudFileVersion>(folder + QLatin1Char('/') + name));
    return versions;
}

bool iCloudClient::copyFileVersion(const iCloudFileVersion& version, const QString& localPath,
                                   std::optional<ErrorObject>* error)
{
    // No documentsFile call comes before this copy, so the container that coordinate needs is
    // looked up here.
    registerForiCloud();
    if (!coordinate(false, error, [&] { return copyFile(version.path(), localPath, error); }))
        return false;
    QFile copy(localPath);
    // The copy takes over the version's attributes, so a read-only version would otherwise leave a
    // read-only local file.
    copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner);
    return true;
}

// A client with an empty token is not equal even to itself. The tokens are read one after the
// other, so the two mutexes are never held together.
bool iCloudClient::operator==(const iCloudClient& other) const
{
    if (this == &other)
        return !token().isEmpty();
    const QString own = token();
    return !own.isEmpty() && own == other.token();
}
