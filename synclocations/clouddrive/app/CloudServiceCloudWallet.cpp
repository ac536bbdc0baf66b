/*
 * Works on a cloud wallet through a temporary local download of its container. Questions about the
 * password or hint, extraction and a password change all pass through
 * openCloudWalletWithCompletion(), which downloads the file if it is not there, loads the
 * container and then runs the caller's step. The container, the download path and the downloaded
 * revision are shared by these requests, and the file is removed with the object. A password
 * change extracts the wallet, alters it, packs it back into the container and uploads that.
 */
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"

#include "appkit/FolderUtilities.h"
#include "base/PlatformFactory.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/log/SyncException.h"
#include "synclocations/clouddrive/CloudSyncMessages.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletError.h"
#include "walletmodel/WipedWideText.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Each number both selects the message text and becomes the code of the CloudWalletError.
enum CloudWalletMessage : uint32_t {
    kMsgNotDownloaded = 215,
    kMsgCannotOpen = 216,
    kMsgInvalidPassword = 217,
    kMsgUnlockFailed = 218,
    kMsgNotFound = 220,
};

ErrorObject messageError(uint32_t number, const wchar_t* argument = nullptr)
{
    // The exception is never thrown; it is built only to obtain its message text.
    const Sync::SyncExceptionEx exception(number, argument);
    return CloudWalletError(number, QString::fromWCharArray(exception.getMessage()));
}

// A failure of the container or the wallet layer: the message and the code's own text.
ErrorObject databaseError(uint32_t number, int32_t code, const wchar_t* argument = nullptr)
{
    const Sync::DBWalletSyncExceptionEx exception(code, number, argument);
    return CloudWalletError(number, QString::fromWCharArray(exception.getMessage()));
}

cpplib::TCRefPtr<cpplib::File> fileAt(const QString& path)
{
    return GetPlatform()->getFileSystem()->makeFile(path.toStdWString().c_str());
}

} // namespace

CloudServiceCloudWallet::CloudServiceCloudWallet(const QString& cloudWalletName,
                                                 std::shared_ptr<CloudServiceCache> cache)
    : m_cache(std::move(cache)), m_cloudWalletName(cloudWalletName)
{}

CloudServiceCloudWallet::~CloudServiceCloudWallet()
{
    // The container was made over the downloaded file, so it is let go first: on Windows a file
    // still held open may refuse removal.
    m_cloudWallet = nullptr;
    if (doesWalletFileExist())
        QFile::remove(m_downloadedPath);
}

bool CloudServiceCloudWallet::doesWalletFileExist() const
{
    return !m_downloadedPath.isEmpty() && QFileInfo::exists(m_downloadedPath);
}

bool CloudServiceCloudWallet::checkIfFileExists(Error& error) const
{
    if (doesWalletFileExist())
        return true;
    error = messageError(kMsgNotFound);
    return false;
}

// Delivers a fixed answer without calling back from inside the request. The error is captured by
// copy, as the caller's own may be gone when the block runs.
void CloudServiceCloudWallet::answerLater(Answer completion, bool answer, const Error& error)
{
    CloudServiceCache::runBlockAfterDelay([completion = std::move(completion), answer, error] {
        if (completion)
            completion(answer, error);
    });
}

void CloudServiceCloudWallet::downloadCloudWalletWithCompletion(CloudServiceCache::ValueCompletion<QString> completion)
{
    // A download already on disk is reused and reported as success with a null revision, meaning
    // that nothing new was fetched.
    if (doesWalletFileExist()) {
        CloudServiceCache::runBlockAfterDelay(
            [completion = std::move(completion)] { completion(0, std::nullopt, QString()); });
        return;
    }
    // The path is chosen once, so a retry after a failed download writes to the same place and the
    // destructor has just one file to remove.
    if (m_downloadedPath.isEmpty())
        m_downloadedPath = m_cache->generateTempDownloadPath();
    m_cache->downloadWalletWithName(m_cloudWalletName, m_downloadedPath, std::move(completion));
}

void CloudServiceCloudWallet::openCloudWalletWithCompletion(std::function<void(bool ok, const Error&)> completion)
{
    // A pending request can outlive this object, so the callback may touch its raw this only while
    // m_alive exists. The steps passed in by the other methods capture this too; they rely on the
    // check here, as they run only after it.
    std::weak_ptr<bool> alive = m_alive;
    downloadCloudWalletWithCompletion(
        [this, alive, completion](uint32_t result, const Error& downloadError, const QString& revision) {
            if (alive.expired())
                return; // the window let the object go
            if (result != 0) {
                completion(false, downloadError);
                return;
            }
            m_revision = revision;
            // A null revision comes from a reused download. If the first open fetched "r5", a
            // second one sets m_revision to null but leaves "r5" in m_downloadedRevision, which
            // the later upload uses as its condition.
            if (!revision.isNull())
                m_downloadedRevision = revision;
            Error error;
            // The file is looked for only after a successful load, so a load error is not replaced
            // by "not found".
            const bool ok = openCloudWallet(error) && checkIfFileExists(error);
            completion(ok, error);
        });
}

bool CloudServiceCloudWallet::openCloudWallet(Error& error)
{
    // Cancelling leaves the error unset, so the caller gets false with no error.
    if (m_cancelled)
        return false;
    // The container object is made once and kept, but load() runs on every open; any code other
    // than 0 is a failure.
    if (!m_cloudWallet)
        m_cloudWallet = new Sync::CloudWalletContainer(fileAt(m_downloadedPath));
    if (const int32_t code = m_cloudWallet->load()) {
        error = databaseError(kMsgCannotOpen, code);
        return false;
    }
    return true;
}

void CloudServiceCloudWallet::doesCloudWalletExistWithCompletion(Answer completion)
{
    // The result code is not passed on, so a caller has to look at the error to tell a missing
    // file from a failed check. The callback does not use this and so needs no check of m_alive.
    m_cache->doesWalletExistWithName(m_cloudWalletName, [completion](uint32_t, const Error& error, bool exists) {
        if (completion)
            completion(exists, error);
    });
}

void CloudServiceCloudWallet::doesCloudWalletHavePasswordWithCompletion(Answer completion)
{
    openCloudWalletWithCompletion([this, completion](bool ok, const Error& error) {
        // The test unlocks a container that has no password.
        const bool hasPassword = ok && !m_cloudWallet->hasNoPassword();
        // False comes both for a container without a password and for one that could not be
        // opened.
        if (completion)
            completion(hasPassword, error);
    });
}

void CloudServiceCloudWallet::getHintWithCompletion(HintAnswer completion)
{
    openCloudWalletWithCompletion([this, completion](bool ok, const Error& error) {
        // The container is touched only when the open succeeded; after a failed first download it
        // does not exist yet.
        const QString hint = ok ? QString::fromStdWString(m_cloudWallet->getPasswordHint()) : QString();
        if (completion)
            completion(hint, error);
    });
}

void CloudServiceCloudWallet::isPasswordValid(const QString& password, Answer completion)
{
    openCloudWalletWithCompletion([this, password, completion](bool ok, const Error& error) {
        // setPassword() tries the password on the container, 0 meaning that it fits. A wrong
        // password gives false with no error, while a failed open brings its own error.
        const bool valid = ok && m_cloudWallet->setPassword(WipedWideText(password).c_str()) == 0;
        if (completion)
            completion(valid, error);
    });
}

void CloudServiceCloudWallet::extractWalletToFile(const QString& path, const QString& cloudWalletPassword,
                                                  Answer completion)
{
    openCloudWalletWithCompletion([this, path, cloudWalletPassword, completion](bool ok, const Error& openError) {
        Error error = openError;
        const bool extracted = ok && extractWalletToFile(path, cloudWalletPassword, error);
        if (completion)
            completion(extracted, error);
    });
}

// The synchronous half of the extraction. It uses m_cloudWallet unchecked, so it may run only
// after a successful open.
bool CloudServiceCloudWallet::extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Error& error)
{
    if (!m_cloudWallet->isUnlocked()) {
        if (cloudWalletPassword.isEmpty()) {
            // Called for its side effect of unlocking a container that has no password. Its answer
            // is dropped; whether the wallet can be read is left for extractWallet() to show.
            m_cloudWallet->hasNoPassword();
        } else if (m_cloudWallet->setPassword(WipedWideText(cloudWalletPassword).c_str()) != 0) {
            error = messageError(kMsgUnlockFailed);
            return false;
        }
    }
    if (const int32_t code = m_cloudWallet->extractWallet(fileAt(path))) {
        error = databaseError(Sync::kMsgCannotExtractWallet, code, m_cloudWalletName.toStdWString().c_str());
        return false;
    }
    return true;
}

void CloudServiceCloudWallet::changeCloudWalletPassword(bool removePassword, const QString& newPassword,
                                                        const QString& newHint, const QString& currentLocalPassword,
                                                        Answer completion)
{
    openCloudWalletWithCompletion([=, this](bool ok, const Error& openError) {
        Error error = openError;
        // Only the last suffix is replaced: a download at "/tmp/a.b.tmp" gives "/tmp/a.b.wlt". The
        // download must not itself end in ".wlt", or both paths would name one file and the guard
        // below would delete the container.
        const QString walletPath = QFileInfo(m_downloadedPath).path() + '/' +
                                   QFileInfo(m_downloadedPath).completeBaseName() + QStringLiteral(".wlt");
        // The copy is a whole wallet (without a password, when that is the change): it goes once
        // packed.
        const auto removeCopy = qScopeGuard([&walletPath] { QFile::remove(walletPath); });
        // The steps stop at the first failure, whose error is the one reported. The same current
        // password serves to unlock the container and then to open the extracted wallet.
        if (!ok || !extractWalletToFile(walletPath, currentLocalPassword, error) ||
            !changeCloudWalletPassword(removePassword, newPassword, newHint, currentLocalPassword, walletPath, error)) {
            if (completion)
                completion(false, error);
            return;
        }
        // The upload reads the container at m_downloadedPath, not the extracted copy, so the copy
        // may be removed while the upload is still running.
        if (!doesWalletFileExist()) {
            if (completion)
                completion(false, messageError(kMsgNotDownloaded));
            return;
        }
        // Conditional on the revision downloaded: another computer's newer upload is never
        // overwritten.
        m_cache->uploadWalletWithName(m_cloudWalletName, m_downloadedPath, m_downloadedRevision,
                                      [completion](uint32_t result, const Error& uploadError, const QString&) {
                                          // Only the completion is captured, not this, because the
                                          // upload may finish after this object has gone.
                                          if (completion)
                                              completion(result == 0, uploadError);
                                      });
    });
}

bool CloudServiceCloudWallet::changeCloudWalletPassword(bool removePassword, const QString& newPassword,
                                                        const QString& newHint, const QString& currentLocalPassword,
                                                        const QString& walletPath, Error& error)
{
    if (m_cancelled)
        return false;
    {
        // The wallet lives only within this block, so that it is closed and destroyed before
        // packWallet() reads the same file.
        WalletDatabaseFile wallet;
        WalletError openError;
        if (!wallet.open(walletPath, FolderUtilities::UpgradeBackupFolder(true), &openError)) {
            error = openError;
            return false;
        }
        // An empty current password is not tried at all; the wallet is then taken to have none.
        if (!currentLocalPassword.isEmpty() && !wallet.providePassword(currentLocalPassword)) {
            error = messageError(kMsgInvalidPassword);
            return false;
        }
        WalletError changeError;
        // Both branches are negated, so the condition is true when the change failed. On removal
        // newPassword and newHint are ignored.
        if (removePassword ? !wallet.setNoPassword(&changeError) : !wallet.setPassword(newPassword, &changeError)) {
            error = changeError;
            return false;
        }
        if (!removePassword)
            wallet.setPasswordHint(newHint);
        wallet.close();
    }
    // Packs the altered copy into the container over the downloaded file, which the caller then
    // uploads.
    if (const int32_t code = m_cloudWallet->packWallet(fileAt(walletPath))) {
        error = databaseError(Sync::kMsgCannotUpdateCloudWallet, code, m_cloudWalletName.toStdWString().c_str());
        return false;
    }
    return true;
}

void CloudServiceCloudWallet::setDeviceName(const QString&, bool, Answer completion)
{
    answerLater(std::move(completion), false, std::nullopt);
}

void CloudServiceCloudWallet::removeDeviceId(uint64_t, Answer completion)
{
    answerLater(std::move(completion), false, std::nullopt);
}
