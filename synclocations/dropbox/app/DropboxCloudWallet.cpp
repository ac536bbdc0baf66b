/*
 * Answers questions about one Dropbox cloud wallet, and changes it, outside a sync run. Most
 * questions first pass through ready, which downloads the container with a DropboxWalletView,
 * checks that the file is there and opens it; later questions reuse both the file and the opened
 * container. Changes are made in that container and sent back by uploadCloudWallet through the
 * same view. The asynchronous forms run the blocking ones through ask, and all of them share one
 * cancel flag, which is checked between steps.
 */
#include "synclocations/dropbox/app/DropboxCloudWallet.h"

#include "appkit/FolderUtilities.h"
#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "rest/SecretText.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/log/SyncException.h"
#include "synclocations/clouddrive/CloudWalletThreads.h"
#include "synclocations/dropbox/DropboxWalletView.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WipedWideText.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Each number selects a message text and also goes into the CloudWalletError beside that text.
enum CloudWalletMessage : uint32_t {
    kMsgCannotUpdate = 205,
    kMsgCannotExtract = 211,
    kMsgNotDownloaded = 215,
    kMsgCannotOpen = 216,
    kMsgInvalidPassword = 217,
    kMsgUnlockFailed = 218,
    kMsgCannotSaveChanges = 219,
    kMsgNotFound = 220,
};

// A null error means the caller does not want the reason; the object is dropped and only the
// return value tells of the failure.
void fail(DropboxCloudWallet::Error* error, ErrorObject object)
{
    if (error)
        *error = std::move(object);
}

CloudWalletError messageError(uint32_t id)
{
    // The exception is built only for its text and never thrown, so errors found here are worded
    // like those thrown by the wallet view.
    return CloudWalletError(id, wideToQString(Sync::SyncExceptionEx(id).getMessage()));
}

// The message followed by the database's text for the code.
template <class... Arguments>
CloudWalletError databaseError(int32_t code, uint32_t id, const Arguments&... arguments)
{
    // The error carries the message number, not the database code, which only goes into the making
    // of the text. The extra arguments are for the message, such as the wallet name for 205 and
    // 211.
    return CloudWalletError(id, wideToQString(Sync::DBWalletSyncExceptionEx(code, id, arguments...).getMessage()));
}

CloudWalletError exceptionError(const Sync::SyncException& exception)
{
    // A revoked download thrown as 209 arrives as error 209; a plain SyncException has no number
    // and gets 0.
    const auto* numbered = dynamic_cast<const Sync::SyncExceptionEx*>(&exception);
    return CloudWalletError(numbered ? numbered->getStringId() : 0, wideToQString(exception.getMessage()));
}

// Runs a step of the wallet view; a step that throws is the error.
bool viewStep(DropboxCloudWallet::Error* error, const std::function<void()>& step)
{
    try {
        // Only SyncException becomes an error; an exception of another type passes through to the
        // caller.
        step();
    } catch (const Sync::SyncException& exception) {
        fail(error, exceptionError(exception));
        return false;
    }
    return true;
}

cpplib::TCRefPtr<cpplib::File> fileAt(const QString& path)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    return files ? files->makeFile(wideCString(path).c_str()) : nullptr;
}

} // namespace

std::shared_ptr<DropboxCloudWallet> DropboxCloudWallet::create(const DropboxAccountAccess& access,
                                                               const QString& dropboxUid, const QString& userToken,
                                                               const QString& userSecret,
                                                               const QString& cloudWalletName)
{
    // The constructor is private, so std::make_shared could not call it. Ownership by a shared_ptr
    // is required because ask calls shared_from_this.
    return std::shared_ptr<DropboxCloudWallet>(
        new DropboxCloudWallet(access, dropboxUid, userToken, userSecret, cloudWalletName));
}

DropboxCloudWallet::DropboxCloudWallet(DropboxAccountAccess access, QString dropboxUid, QString userToken,
                                       QString userSecret, QString cloudWalletName)
    : m_access(std::move(access)), m_dropboxUid(std::move(dropboxUid)), m_userToken(std::move(userToken)),
      m_userSecret(std::move(userSecret)), m_cloudWalletName(std::move(cloudWalletName))
{}

DropboxCloudWallet::~DropboxCloudWallet()
{
    m_dataAccess.reset(); // deletes its temporary container
    // This object's hold on the container is given up before the file beneath it is removed.
    m_cloudWallet = nullptr;
    // Does no harm when the view has already deleted the file: the remove then just fails and its
    // result is ignored.
    if (!m_downloadedPath.isEmpty())
        QFile::remove(m_downloadedPath);
    wipeString(m_userToken);
    wipeString(m_userSecret);
}

std::wstring DropboxCloudWallet::remoteName() const
{
    const QFileInfo name(m_cloudWalletName);
    // "Main.wlt" and "Main" both give "Main.cwlt", and "My.Work.wlt" gives "My.Work.cwlt", because
    // only the part after the last dot counts as the extension. Leading folders are dropped.
    return wideCString((name.suffix().isEmpty() ? name.fileName() : name.completeBaseName()) + QStringLiteral(".cwlt"));
}

bool DropboxCloudWallet::downloadCloudWallet(Error* error)
{
    // Cancelling returns false without filling in an error, so a caller can meet false with an
    // empty error.
    if (m_cancelAsync)
        return false;
    if (!m_downloadedPath.isEmpty() && QFile::exists(m_downloadedPath))
        return true;
    // A cancel during the transfer does not interrupt it; it only turns the result into false. The
    // path is already set by then, so the next question can use the downloaded file.
    return viewStep(error,
                    [this] {
                        // The view is kept after the download because uploadCloudWallet needs the
                        // same one. It gets no display name, local path or log, as only its
                        // transfer steps are used; the remote name must therefore be passed with
                        // each transfer.
                        if (!m_dataAccess)
                            m_dataAccess = std::make_unique<Sync::DropboxWalletView>(
                                Sync::DropboxBridgeTable(m_access), wideCString(m_dropboxUid),
                                cpprestlib::SecretText(wideCString(m_userToken)).text(),
                                cpprestlib::SecretText(wideCString(m_userSecret)).text(), wideCString(m_dropboxUid),
                                L"", std::wstring(), nullptr);
                        const std::wstring remote = remoteName();
                        // Not extracted here: the container stays packed for openCloudWallet to
                        // load.
                        m_dataAccess->copyFromRemote(false, &remote);
                        // Set even when Dropbox has no such wallet, since the view does not throw
                        // for that. Hence the callers test the file itself and not just this path.
                        m_downloadedPath = wideToQString(m_dataAccess->containerPath().c_str());
                    }) &&
           !m_cancelAsync;
}

bool DropboxCloudWallet::uploadCloudWallet(Error* error)
{
    if (m_cancelAsync)
        return false;
    // An upload is possible only after a download by this object, as the container file and the
    // view both come from it; otherwise the error is 215.
    if (m_downloadedPath.isEmpty() || !QFile::exists(m_downloadedPath) || !m_dataAccess) {
        fail(error, messageError(kMsgNotDownloaded));
        return false;
    }
    return viewStep(error,
                    [this] {
                        const std::wstring remote = remoteName();
                        // Nothing is repacked because the changes are already in the container.
                        // The last-sync revision is left alone: this is no sync run, and the view
                        // has no local wallet name to file it under.
                        m_dataAccess->copyToRemote(false, &remote, false);
                    }) &&
           !m_cancelAsync;
}

bool DropboxCloudWallet::openCloudWallet(Error* error)
{
    if (m_cancelAsync)
        return false;
    if (m_cloudWalletLoaded)
        return true; // loading again would forget the unlocking and the device changes
    if (!m_cloudWallet)
        m_cloudWallet = new Sync::CloudWalletContainer(fileAt(m_downloadedPath));
    // Zero means success. After a failure the loaded flag stays false, so the next question loads
    // the same container object again.
    if (const int32_t code = m_cloudWallet->load()) {
        fail(error, databaseError(code, kMsgCannotOpen));
        return false;
    }
    m_cloudWalletLoaded = true;
    return true;
}

bool DropboxCloudWallet::checkIfFileExists(Error* error)
{
    if (!m_downloadedPath.isEmpty() && QFile::exists(m_downloadedPath))
        return true;
    // Turns a download that found nothing in Dropbox into an error with number 220.
    fail(error, messageError(kMsgNotFound));
    return false;
}

bool DropboxCloudWallet::ready(Error* error)
{
    // The order matters, as each step prepares what the next one uses. Evaluation stops at the
    // first failure, so the error reported is that step's own.
    return downloadCloudWallet(error) && checkIfFileExists(error) && openCloudWallet(error);
}

bool DropboxCloudWallet::doesCloudWalletExist(Error* error)
{
    // Does not use ready, because a missing wallet is an ordinary answer here: false without an
    // error, where ready would report 220.
    return downloadCloudWallet(error) && QFile::exists(m_downloadedPath);
}

bool DropboxCloudWallet::doesCloudWalletHavePassword(Error* error)
{
    // False also stands for a failure, so only the error tells "no password" from "could not find
    // out".
    return ready(error) && !m_cloudWallet->hasNoPassword();
}

QString DropboxCloudWallet::getHint(Error* error)
{
    return ready(error) ? wideToQString(m_cloudWallet->getPasswordHint().c_str()) : QString();
}

bool DropboxCloudWallet::isPasswordValid(const QString& password, Error* error)
{
    // A wrong password gives false without an error. The check runs on the shared container, so a
    // right password also leaves it unlocked for a later extraction.
    return ready(error) && m_cloudWallet->setPassword(WipedWideText(password).c_str()) == 0;
}

bool DropboxCloudWallet::extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Error* error)
{
    if (!ready(error))
        return false;
    // Once the container is unlocked, for instance by an earlier password check, the password
    // passed in is not looked at.
    if (!m_cloudWallet->isUnlocked()) {
        if (!cloudWalletPassword.isEmpty()) {
            // A wrong password ends here with 218, while an empty one for a protected container
            // gets as far as the extraction and is reported as 211.
            if (m_cloudWallet->setPassword(WipedWideText(cloudWalletPassword).c_str()) != 0) {
                fail(error, messageError(kMsgUnlockFailed));
                return false;
            }
        } else {
            m_cloudWallet->unlockWithoutPassword(); // a container with a password then fails below
        }
    }
    if (const int32_t code = m_cloudWallet->extractWallet(fileAt(path))) {
        fail(error, databaseError(code, kMsgCannotExtract, wideCString(m_cloudWalletName).c_str()));
        return false;
    }
    return true;
}

bool DropboxCloudWallet::changeCloudWalletPassword(bool noPassword, const QString& newPassword, const QString& newHint,
                                                   const QString& currentLocalPassword, Error* error)
{
    if (!ready(error))
        return false;
    const QFileInfo container(m_downloadedPath);
    // The copy lies beside the container: "Main.cwlt" gives "Main.wlt" in the same folder.
    const QString walletPath = container.path() + u'/' + container.completeBaseName() + QStringLiteral(".wlt");
    // The copy is a whole wallet (without a password, when that is the change): it goes at once.
    const auto removeCopy = qScopeGuard([&walletPath] { QFile::remove(walletPath); });
    // The current password has to open the container here and, further down, the wallet extracted
    // from it. A cancel seen at this point returns false without an error, and the guard still
    // removes the copy.
    if (!extractWalletToFile(walletPath, currentLocalPassword, error) || m_cancelAsync)
        return false;
    {
        // The block ends the wallet object's life, after its close, before packWallet is given the
        // same file.
        WalletDatabaseFile wallet;
        WalletError openError;
        if (!wallet.open(walletPath, FolderUtilities::UpgradeBackupFolder(true), &openError)) {
            fail(error, openError);
            return false;
        }
        if (!currentLocalPassword.isEmpty() && !wallet.providePassword(currentLocalPassword)) {
            wallet.close();
            fail(error, messageError(kMsgInvalidPassword));
            return false;
        }
        // A refused change must not be packed and uploaded as if it had been made.
        WalletError changeError;
        // Exactly one of the two calls is made. When the password is being removed, both the new
        // password and the new hint are ignored.
        if (noPassword ? !wallet.setNoPassword(&changeError) : !wallet.setPassword(newPassword, &changeError)) {
            wallet.close();
            fail(error, changeError);
            return false;
        }
        if (!noPassword)
            wallet.setPasswordHint(newHint);
        wallet.close();
    }
    // Packs the changed copy back into the container that is already open, so the upload sends the
    // new content without another download.
    if (const int32_t code = m_cloudWallet->packWallet(fileAt(walletPath))) {
        fail(error, databaseError(code, kMsgCannotUpdate, wideCString(m_cloudWalletName).c_str()));
        return false;
    }
    return uploadCloudWallet(error);
}

bool DropboxCloudWallet::setDeviceName(const QString& name, bool upload, Error* error)
{
    if (!ready(error))
        return false;
    const int64_t deviceId = Sync::getSyncDeviceId();
    int32_t code = 0;
    // Zero means this computer has no entry yet: createDevice supplies a new id, which is
    // remembered for later calls. Any other id has its entry set under the new name.
    if (deviceId == 0) {
        uint64_t newId = 0;
        code = m_cloudWallet->createDevice(wideCString(name).c_str(), newId);
        if (!code)
            Sync::setSyncDeviceId(int64_t(newId));
    } else {
        code = m_cloudWallet->setDevice(wideCString(name).c_str(), uint64_t(deviceId));
    }
    // The list is written only after the change itself succeeded, so code keeps the first failure.
    if (!code)
        code = m_cloudWallet->storeDeviceList();
    if (code) {
        fail(error, databaseError(code, kMsgCannotSaveChanges));
        return false;
    }
    // Without an upload the change stays in the local container. It reaches Dropbox only if a
    // later call on this object uploads, because the destructor deletes the file.
    return !upload || uploadCloudWallet(error);
}

bool DropboxCloudWallet::removeDeviceId(bool upload, Error* error)
{
    const int64_t deviceId = Sync::getSyncDeviceId();
    // Tested before ready, so a computer without an id causes no download.
    if (deviceId == 0)
        return true;
    if (!ready(error))
        return false;
    int32_t code = m_cloudWallet->removeDevice(uint64_t(deviceId));
    if (!code)
        code = m_cloudWallet->storeDeviceList();
    if (code) {
        fail(error, databaseError(code, kMsgCannotSaveChanges));
        return false;
    }
    return !upload || uploadCloudWallet(error);
}

template <class Value, class Completion>
void DropboxCloudWallet::ask(std::function<Value(DropboxCloudWallet&, Error*)> question, Completion completion)
{
    // Withdraws an earlier cancel, without which each later question would stop at its first
    // check. Blocking forms called directly do not reset the flag.
    m_cancelAsync = false;
    using Result = std::pair<Value, Error>;
    // The copied shared pointer keeps the object alive until the question has run, even if the
    // caller has let go of it. Answer and error travel together as one pair, so the completion
    // gets both from the same run.
    answerOnMainThread<Result>(
        [self = shared_from_this(), question = std::move(question)] {
            Error error;
            Value answer = question(*self, &error);
            return Result(std::move(answer), std::move(error));
        },
        [completion = std::move(completion)](const Result& result) {
            if (completion)
                completion(result.first, result.second);
        });
}

void DropboxCloudWallet::doesCloudWalletExistWithCompletion(Answer completion)
{
    ask<bool>([](DropboxCloudWallet& wallet, Error* error) { return wallet.doesCloudWalletExist(error); },
              std::move(completion));
}

void DropboxCloudWallet::doesCloudWalletHavePasswordWithCompletion(Answer completion)
{
    ask<bool>([](DropboxCloudWallet& wallet, Error* error) { return wallet.doesCloudWalletHavePassword(error); },
              std::move(completion));
}

void DropboxCloudWallet::getHintWithCompletion(HintAnswer completion)
{
    ask<QString>([](DropboxCloudWallet& wallet, Error* error) { return wallet.getHint(error); }, std::move(completion));
}

void DropboxCloudWallet::isPasswordValid(const QString& password, Answer completion)
{
    // The Error pointer selects the blocking overload; passing an Answer instead would call this
    // method again.
    ask<bool>([password](DropboxCloudWallet& wallet, Error* error) { return wallet.isPasswordValid(password, error); },
              std::move(completion));
}

void DropboxCloudWallet::changeCloudWalletPassword(bool removePassword, const QString& newPassword,
                                                   const QString& newHint, const QString& currentLocalPassword,
                                                   Answer completion)
{
    // Captures copies of the strings, because the caller's references may be gone by the time the
    // thread runs. The wallet comes in as a parameter, so the lambda does not capture this.
    ask<bool>(
        [=](DropboxCloudWallet& wallet, Error* error) {
            return wallet.changeCloudWalletPassword(removePassword, newPassword, newHint, currentLocalPassword, error);
        },
        std::move(completion));
}

void DropboxCloudWallet::extractWalletToFile(const QString& path, const QString& cloudWalletPassword, Answer completion)
{
    ask<bool>([=](DropboxCloudWallet& wallet,
                  Error* error) { return wallet.extractWalletToFile(path, cloudWalletPassword, error); },
              std::move(completion));
}

void DropboxCloudWallet::setDeviceName(const QString& name, bool upload, Answer completion)
{
    ask<bool>([=](DropboxCloudWallet& wallet, Error* error) { return wallet.setDeviceName(name, upload, error); },
              std::move(completion));
}

void DropboxCloudWallet::removeDeviceId(bool upload, Answer completion)
{
    // A computer without an id gets true, still through the completion like the other answers.
    ask<bool>([upload](DropboxCloudWallet& wallet, Error* error) { return wallet.removeDeviceId(upload, error); },
              std::move(completion));
}
