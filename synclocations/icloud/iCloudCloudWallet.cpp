/*
 * Answers questions about a wallet kept in iCloud Drive, and changes its password, by running the
 * wallet engine on a local copy. The completion forms clear the cancel flag and pass the matching
 * blocking method to a background thread. Questions about the wallet's content go through
 * openDownloaded, which skips the steps an earlier question has already done. The steps are tied
 * together by m_downloadedCloudWalletPath: while a file exists there, nothing is fetched again. A
 * password change ends in uploadCloudWallet, which needs the m_copier left by the download. A
 * cancel noticed between steps gives false with no error set.
 */
#include "synclocations/icloud/iCloudCloudWallet.h"

#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "base/SecureWipe.h"
#include "sync/log/SyncException.h"
#include "sync/log/TandrelSyncContext.h"
#include "synclocations/clouddrive/CloudWalletThreads.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudWalletView.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/KeptPassword.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <utility>

namespace {

// The mode the engine opens an extracted temporary copy with.
constexpr uint32_t kTemporaryCopyMode = 4;
// Counts the terminator too, so at most 31 characters of a hint are returned.
constexpr uint32_t kHintCapacity = 32;

// The number is passed apart from the exception because engine failures are reported under a
// number chosen by the caller. A null error means the caller does not want the details.
void setError(std::optional<ErrorObject>* error, const Sync::SyncException& exception, uint32_t messageNumber)
{
    if (error)
        *error = CloudWalletError(messageNumber, wideToQString(exception.getMessage()));
}

void setError(std::optional<ErrorObject>* error, const Sync::SyncExceptionEx& exception)
{
    setError(error, exception, exception.getStringId());
}

// A password for the engine: wide, wiped when it goes.
DBWallet::KeptPassword keptPassword(const QString& text)
{
    // This intermediate copy is wiped once the engine's form is filled, or the password would
    // linger in freed memory. The caller's QString is not touched here.
    std::wstring wide = wideCString(text);
    DBWallet::KeptPassword kept;
    kept.assign(wide.c_str());
    cpplib::secureWipe(wide.data(), wide.size() * sizeof(wchar_t));
    return kept;
}

// An empty path counts as missing, which is the state before the first download.
bool fileExists(const std::wstring& path)
{
    return !path.empty() && GetPlatform()->getFileSystem()->fileExists(path.c_str());
}

} // namespace

// Shared ownership is required, not just convenient: answer calls shared_from_this, which throws
// for an object that no shared_ptr owns.
std::shared_ptr<iCloudCloudWallet> iCloudCloudWallet::create(const QString& token, const QString& cloudWalletName)
{
    return std::make_shared<iCloudCloudWallet>(token, cloudWalletName);
}

iCloudCloudWallet::iCloudCloudWallet(const QString& token, const QString& cloudWalletName)
    : m_token(token), m_cloudWalletName(cloudWalletName)
{}

// The wallet is closed before its file is deleted. The file may already be gone, since an upload
// moves it back.
iCloudCloudWallet::~iCloudCloudWallet()
{
    m_copier.reset();
    closeWallet();
    if (fileExists(m_downloadedCloudWalletPath))
        GetPlatform()->getFileSystem()->deleteFile(m_downloadedCloudWalletPath.c_str());
}

void iCloudCloudWallet::closeWallet()
{
    // The close result is dropped because no caller could act on it here; resetting the pointer
    // makes openCloudWallet start with a new engine object.
    if (m_wallet)
        (void)m_wallet->close();
    m_wallet.reset();
}

bool iCloudCloudWallet::downloadCloudWallet(std::optional<ErrorObject>* error)
{
    if (m_cancelled)
        return false;
    if (fileExists(m_downloadedCloudWalletPath))
        return true;
    // Reached when the working copy is gone. A wallet still open on the old copy must go first, or
    // openCloudWallet would find it open and keep answering from it.
    closeWallet();
    auto client = std::make_shared<iCloudClient>(m_token);
    m_copier = std::make_unique<Sync::iCloudWalletView>(Sync::TandrelSyncContext::instance(), L"", std::wstring(),
                                                        Sync::ObjectHolder<iCloudClient>(client));
    try {
        m_copier->copyFromRemote(m_cloudWalletName.toStdWString());
    } catch (const Sync::SyncExceptionEx& exception) {
        setError(error, exception);
        return false;
    }
    // Recorded only after a successful copy, so a failed one is tried again by the next question.
    // It is set even if a cancel came meanwhile, which lets the destructor find and delete the
    // file.
    m_downloadedCloudWalletPath = m_copier->getPath();
    return !m_cancelled;
}

bool iCloudCloudWallet::openCloudWallet(std::optional<ErrorObject>* error)
{
    if (m_cancelled)
        return false;
    if (!m_wallet)
        m_wallet = std::make_unique<DBWallet::Wallet>();
    if (m_wallet->isDatabaseOpen())
        return true;
    bool created = false;
    // Any code but 0 is a failure. It goes into the exception's text, while the error object
    // carries message number 216.
    if (const uint32_t code = m_wallet->openFile(m_downloadedCloudWalletPath.c_str(), created, kTemporaryCopyMode, 0)) {
        setError(error, Sync::DBWalletSyncExceptionEx(static_cast<int32_t>(code), 216), 216);
        return false;
    }
    return true;
}

bool iCloudCloudWallet::checkIfFileExists(std::optional<ErrorObject>* error)
{
    if (fileExists(m_downloadedCloudWalletPath))
        return true;
    setError(error, Sync::SyncExceptionEx(220));
    return false;
}

bool iCloudCloudWallet::uploadCloudWallet(std::optional<ErrorObject>* error)
{
    if (m_cancelled)
        return false;
    // This check also guarantees m_copier: the path is filled in only by a download, which creates
    // the copier first.
    if (!fileExists(m_downloadedCloudWalletPath)) {
        setError(error, Sync::SyncExceptionEx(215));
        return false;
    }
    // The engine has to let go of the file before the copier takes it away.
    closeWallet();
    try {
        m_copier->copyToRemote(m_cloudWalletName.toStdWString());
    } catch (const Sync::SyncExceptionEx& exception) {
        setError(error, exception);
        return false;
    }
    // A cancel during the transfer turns the answer into false although the copy back has already
    // finished.
    return !m_cancelled;
}

// The working copy must exist before the engine opens it: opening a missing file would make one.
bool iCloudCloudWallet::openDownloaded(std::optional<ErrorObject>* error)
{
    return downloadCloudWallet(error) && checkIfFileExists(error) && openCloudWallet(error);
}

// Existence is judged by whether the wallet can be fetched, so false with an error can also mean
// that the copy failed.
bool iCloudCloudWallet::doesCloudWalletExist(std::optional<ErrorObject>* error)
{
    if (!downloadCloudWallet(error))
        return false;
    if (error)
        error->reset();
    return fileExists(m_downloadedCloudWalletPath);
}

// False means either no password or a wallet that could not be opened; an error, when set, tells
// the second case.
bool iCloudCloudWallet::doesCloudWalletHavePassword(std::optional<ErrorObject>* error)
{
    return openDownloaded(error) && !m_wallet->isNoPasswordWallet();
}

QString iCloudCloudWallet::getHint(std::optional<ErrorObject>* error)
{
    if (!openDownloaded(error))
        return {};
    wchar_t hint[kHintCapacity] = {};
    if (const uint32_t code = m_wallet->getPasswordHint(hint, kHintCapacity)) {
        const std::wstring name = m_cloudWalletName.toStdWString();
        setError(error, Sync::DBWalletSyncExceptionEx(static_cast<int32_t>(code), 223, name.c_str()), 223);
        return {};
    }
    // Guarantees a terminator whatever the engine wrote: a hint filling all 32 places loses its
    // last character.
    hint[kHintCapacity - 1] = L'\0';
    return wideToQString(hint);
}

bool iCloudCloudWallet::isPasswordValid(const QString& password, std::optional<ErrorObject>* error)
{
    // The temporary KeptPassword lives until the end of the full expression, so the pointer stays
    // valid during the call. A rejected password gives false without an error.
    return openDownloaded(error) && m_wallet->providePassword(keptPassword(password).c_str()) == 0;
}

bool iCloudCloudWallet::changeCloudWalletPassword(bool removePassword, const QString& newPassword,
                                                  const QString& newHint, const QString& currentLocalPassword,
                                                  std::optional<ErrorObject>* error)
{
    if (!openDownloaded(error) || m_cancelled)
        return false;
    // A given password must be accepted before anything is changed. Without one, a locked wallet
    // that has no password is unlocked with the default one; in the remaining cases the wallet
    // goes on in the state it is in.
    if (!currentLocalPassword.isEmpty()) {
        if (m_wallet->providePassword(keptPassword(currentLocalPassword).c_str()) != 0) {
            setError(error, Sync::SyncExceptionEx(217));
            return false;
        }
    } else if (!m_wallet->isUnlocked() && m_wallet->isNoPasswordWallet()) {
        (void)m_wallet->providePassword(DBWallet::defaultWalletPassword());
    }
    // The wallet's key keeps no character beyond the basic plane, nor anything after one: such a
    // password would silently become its first part.
    const bool keepsWhole =
        removePassword || std::none_of(newPassword.begin(), newPassword.end(), [](QChar c) { return c.isSurrogate(); });
    // A password of "ab" and one emoji from beyond the basic plane has four code units, the last
    // two surrogates. It gets DDR_INVALID_VALUE, no transaction is begun, and the code is reported
    // below as error 223.
    uint32_t code = keepsWhole ? m_wallet->beginTransaction(true) : DBWallet::DDR_INVALID_VALUE;
    if (code == 0) {
        // Removing the password ignores newHint. Otherwise the hint is written only once the new
        // password has been accepted.
        if (removePassword) {
            code = m_wallet->setNoPassword();
        } else {
            code = m_wallet->setPassword(keptPassword(newPassword).c_str());
            if (code == 0)
                code = m_wallet->setPasswordHint(newHint.toStdWString().c_str());
        }
        // Runs after a failed step too, so that a begun transaction is ended. Its result replaces
        // the code and decides whether the wallet is uploaded.
        code = m_wallet->endTransaction(code);
    }
    if (code == 0)
        return uploadCloudWallet(error);
    const std::wstring name = m_cloudWalletName.toStdWString();
    setError(error, Sync::DBWalletSyncExceptionEx(static_cast<int32_t>(code), 223, name.c_str()), 223);
    return false;
}

void iCloudCloudWallet::answer(std::function<bool(iCloudCloudWallet&, std::optional<ErrorObject>*)> question,
                               Answer completion)
{
    using Outcome = std::pair<bool, std::optional<ErrorObject>>;
    // Cleared before the work is started, so an earlier cancel does not stop this question while a
    // later one still does.
    m_cancelled = false;
    std::shared_ptr<iCloudCloudWallet> self = shared_from_this();
    answerOnMainThread<Outcome>(
        [self, question = std::move(question)] {
            // The error lives on the background thread's stack, so it travels to the completion by
            // value inside the pair.
            std::optional<ErrorObject> error;
            const bool result = question(*self, &error);
            return Outcome(result, error);
        },
        [completion = std::move(completion)](Outcome outcome) {
            if (completion)
                completion(outcome.first, outcome.second);
        });
}

void iCloudCloudWallet::doesCloudWalletExistWithCompletion(Answer completion)
{
    answer(
        [](iCloudCloudWallet& wallet, std::optional<ErrorObject>* error) { return wallet.doesCloudWalletExist(error); },
        std::move(completion));
}

void iCloudCloudWallet::doesCloudWalletHavePasswordWithCompletion(Answer completion)
{
    answer([](iCloudCloudWallet& wallet,
              std::optional<ErrorObject>* error) { return wallet.doesCloudWalletHavePassword(error); },
           std::move(completion));
}

// Follows the same pattern as answer, which cannot be used because the result is a string and not
// a bool.
void iCloudCloudWallet::getHintWithCompletion(HintAnswer completion)
{
    using Outcome = std::pair<QString, std::optional<ErrorObject>>;
    m_cancelled = false;
    std::shared_ptr<iCloudCloudWallet> self = shared_from_this();
    answerOnMainThread<Outcome>(
        [self] {
            std::optional<ErrorObject> error;
            QString hint = self->getHint(&error);
            return Outcome(std::move(hint), error);
        },
        [completion = std::move(completion)](Outcome outcome) {
            if (completion)
                completion(outcome.first, outcome.second);
        });
}

void iCloudCloudWallet::isPasswordValid(const QString& password, Answer completion)
{
    answer(
        [password = QString(password)](iCloudCloudWallet& wallet, std::optional<ErrorObject>* error) mutable {
            // The error pointer selects the blocking overload, not this one. The lambda is mutable
            // because wipeString changes the captured password.
            const bool valid = wallet.isPasswordValid(password, error);
            wipeString(password);
            return valid;
        },
        std::move(completion));
}

void iCloudCloudWallet::changeCloudWalletPassword(bool removePassword, const QString& newPassword,
                                                  const QString& newHint, const QString& currentLocalPassword,
                                                  Answer completion)
{
    answer(
        [removePassword, newPassword = QString(newPassword), newHint,
         currentLocalPassword = QString(currentLocalPassword)](iCloudCloudWallet& wallet,
                                                               std::optional<ErrorObject>* error) mutable {
            const bool changed =
                wallet.changeCloudWalletPassword(removePassword, newPassword, newHint, currentLocalPassword, error);
            // Both passwords are wiped after the attempt whether it returned true or false, which
            // is why the result is held in a variable first.
            wipeString(newPassword);
            wipeString(currentLocalPassword);
            return changed;
        },
        std::move(completion));
}
