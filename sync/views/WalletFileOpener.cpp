/*
 * Opens one wallet file for a view in the role its mode names, and finds the password that unlocks
 * it. The two open methods drive the same engine wallet object, which is made again only when the
 * target version changes while nothing is open. A destination that is missing or cannot be kept
 * goes into a temporary file held by m_replacement, and the view must close the wallet before that
 * file is renamed into place. The path and the password are references to the view's own members,
 * so a password accepted here is at once the view's. Upgrading a file works on wallet objects of
 * its own, but shares the unlocking steps and so the held password too.
 */
#include "sync/views/WalletFileOpener.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "sync/log/Log.h"
#include "sync/log/RunValues.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/passwords/PasswordList.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/views/WalletFileErrors.h"
#include "sync/views/WalletView.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <algorithm>
#include <cwchar>

namespace Sync {

// The path may still be empty here, since the view fills it in after building its opener; it is
// kept by reference and first read when a file is opened. The wallet object needs only the
// platform and the target version, so it can be made at once.
WalletFileOpener::WalletFileOpener(WalletView& side, cpplib::PlatformFactory* platform, const std::wstring& path,
                                   DBWallet::KeptPassword& password)
    : m_side(side), m_platform(platform), m_path(path), m_password(password)
{
    makeWallet();
}

// Defined here because the header only forward-declares Wallet and ReplacementFile, and unique_ptr
// needs their full types to delete them.
WalletFileOpener::~WalletFileOpener() = default;

// Replaces the engine's object, so a reference taken earlier from wallet() is dead afterwards.
// This must not run while a file is open.
void WalletFileOpener::makeWallet()
{
    m_wallet = std::make_unique<DBWallet::Wallet>(static_cast<uint32_t>(m_targetVersion), m_platform);
    // A target of 0 means no version was asked for, and the engine's own minimum then stands.
    if (m_targetVersion)
        m_wallet->setMinimumVersion(static_cast<uint32_t>(m_targetVersion));
}

// Never makes a file. It leaves m_wallet open on success and throws otherwise; the version and
// created checks close the wallet themselves before they throw.
void WalletFileOpener::openExisting(uint32_t mode)
{
    m_created = m_emptyPassword = false;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!files->fileExists(m_path.c_str())) {
        // A missing folder and a missing file get different messages, so the folder is looked at
        // before the file is called missing.
        const std::wstring folder = files->parentFolderPath(m_path.c_str());
        if (!files->isDirectory(folder.c_str()))
            throw SyncException(IDS_SYNCEXCEPTION_PATHNOTVALID, folder.c_str());
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOEXIST, m_path.c_str());
    }
    // Goes in as false here, while openOrCreate passes true. Should it come back true, the file
    // counts as missing and the open is refused below.
    bool created = false;
    const uint32_t code =
        m_wallet->openFile(m_path.c_str(), created, mode == kOpenSource ? kOpenSourceFlags : kOpenReadWriteFlags, 0);
    if (code)
        throwOpenError(code);
    // Only a file older than the target is refused. With target 13 a file of version 12 is closed
    // and rejected, while with target 12 a file of version 13 passes; a target of 0 skips the
    // test.
    if (m_targetVersion && static_cast<int32_t>(m_wallet->getDatabaseVersion()) < m_targetVersion) {
        m_wallet->close();
        throwVersionError(true);
    }
    if (created) {
        m_wallet->close();
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOEXIST, m_path.c_str());
    }
}

// Tries the file in place first and then sorts the engine's code: another version, no wallet, a
// bad name, a file in use, any other error, or success. For the first two a destination is rebuilt
// beside the file, while kOpenOrCreate throws.
void WalletFileOpener::openOrCreate(uint32_t mode, bool withOpenOption)
{
    m_created = m_emptyPassword = false;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    // A bare file name has no parent folder, so an empty result means there is nothing to create.
    const std::wstring folder = files->parentFolderPath(m_path.c_str());
    if (!folder.empty() && !files->isDirectory(folder.c_str()))
        files->createDirectoryPath(folder.c_str());

    // A new destination is built beside under a temporary name too: a run killed while it writes
    // leaves no half-made wallet in its place, which every later run would refuse.
    if (mode == kOpenDestination && !files->fileExists(m_path.c_str())) {
        createBeside(withOpenOption);
        return;
    }
    bool created = true;
    const int option = withOpenOption ? static_cast<int>(files->getOpenOption(0)) : 0;
    const uint32_t code = m_wallet->openFile(m_path.c_str(), created, kOpenReadWriteFlags, option);
    // Another version shows in two ways: the engine refuses the file with a code, or it opens the
    // file and the version differs from the target. With target 13, an opened file of version 12
    // counts although the code is 0. Unlike in openExisting, a newer file counts as well.
    const bool otherVersion =
        code == WalletFileCode::kOlderFile || code == WalletFileCode::kNewerFile ||
        (code == 0 && m_targetVersion && static_cast<int32_t>(m_wallet->getDatabaseVersion()) != m_targetVersion);
    if (otherVersion) {
        if (mode == kOpenOrCreate) {
            if (code == 0)
                m_wallet->close();
            throwVersionError(code == WalletFileCode::kOlderFile);
        }
        // The second argument tells whether the engine still has the old file open, which is so
        // only when the code was 0.
        replaceBeside(mode, code == 0, withOpenOption);
    } else if (isInvalidFile(code)) {
        if (mode == kOpenOrCreate)
            throwNotAWallet(m_side);
        replaceBeside(mode, false, withOpenOption);
    } else if (code == WalletFileCode::kBadFileName) {
        // The engine gives one code for a bad name and a bad folder. If the folder exists the file
        // name must be at fault, otherwise the folder is named.
        if (files->isDirectory(folder.c_str()))
            throw SyncException(IDS_SYNCEXCEPTION_FILESPECNOTVALID, m_path.c_str());
        throw SyncException(IDS_SYNCEXCEPTION_PATHNOTVALID, folder.c_str());
    } else if (code == WalletFileCode::kInUse) {
        throw SyncException(IDS_SYNCEXCEPTION_FILEINUSE, m_side.getDisplayName().c_str());
    } else if (code) {
        throw DBWalletSyncException(signedCode(code),
                                    mode == kOpenDestination ? IDS_SYNCEXCEPTION_CANTINITNEWWALLET
                                                             : IDS_SYNCEXCEPTION_CANTOPENWALLET,
                                    m_side.getDisplayName().c_str());
    } else {
        // A wallet made just now has no password yet, so both flags follow the engine's answer. An
        // existing file leaves both false and keeps its own commit count.
        m_created = m_emptyPassword = created;
        if (created)
            m_wallet->setCommitCount(m_side.initialCommitCount());
    }
}

// Shared by createBeside and replaceBeside. m_replacement owns the open temporary file the wallet
// works on, so it has to stay until the wallet is closed. On failure it is dropped again and the
// file at m_path is untouched.
void WalletFileOpener::openBeside(uint32_t mode, bool withOpenOption)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    m_replacement = std::make_unique<ReplacementFile>(m_path.c_str());
    if (!m_replacement->file()) {
        // Read before the reset, which destroys the object that holds the error.
        const int error = m_replacement->lastError();
        m_replacement.reset();
        // The platform's error is carried negated in the exception's code, so an error of 13
        // arrives as -13, apart from the engine's small positive codes.
        throw DBWalletSyncException(
            -error, mode == kOpenDestination ? IDS_SYNCEXCEPTION_CANTINITNEWWALLET : IDS_SYNCEXCEPTION_CANTOPENWALLET,
            m_side.getDisplayName().c_str());
    }
    bool created = false;
    const int option = withOpenOption ? static_cast<int>(files->getOpenOption(0)) : 0;
    const uint32_t code = m_wallet->openFromFile(m_replacement->file(), created,
                                                 DBWallet::DBAccess::MODE_NEW_FILE | kOpenReadWriteFlags, option);
    if (code) {
        m_replacement.reset();
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTINITNEWWALLET,
                                    m_side.getDisplayName().c_str());
    }
}

// A destination that does not exist yet: made as a new wallet beside, and renamed into place only
// when close commits.
void WalletFileOpener::createBeside(bool withOpenOption)
{
    // openBeside throws on failure, so the flags below are set only once a new wallet is really
    // open.
    openBeside(kOpenDestination, withOpenOption);
    m_created = m_emptyPassword = true;
    m_wallet->setCommitCount(m_side.initialCommitCount());
}

// The destination's file cannot be kept (another version, or no wallet): a new wallet is built
// beside it under a temporary name and renamed over it only when close commits, so a failed or
// interrupted sync leaves the old file as it was.
void WalletFileOpener::replaceBeside(uint32_t mode, bool openedOld, bool withOpenOption)
{
    // The same wallet object opens the replacement next, so it must let go of the old file first.
    if (openedOld)
        m_wallet->close();
    // Stays 0 when the old file cannot be opened even at block level; the new wallet then starts
    // counting from 0.
    uint32_t oldCounter = 0;
    {
        // The file may hold no wallet the engine accepts, so its commit count is read through the
        // block file layer below the wallet. The inner scope ends this access before the
        // replacement is made.
        DBWallet::DBAccess raw(m_platform, 2);
        bool created = false;
        if (raw.open(m_path.c_str(), created, kOpenReadWriteFlags, 0) == 0) {
            oldCounter = raw.getCommitCount();
            raw.close();
        }
    }
    openBeside(mode, withOpenOption);
    // The new wallet goes on from the old file's count: if that stood at 57, this one is set to 57
    // and does not fall back to a first count.
    m_wallet->setCommitCount(oldCounter);
    // The new wallet stands for the existing one; it has no password yet.
    m_created = false;
    m_emptyPassword = true;
    // Kept apart from m_created because the view deletes the file at the path when a created
    // wallet is closed without commit, and here that would be the old file. The view's close also
    // starts from this flag when it works out whether the file changed.
    m_recreated = true;
}

// Does nothing when the file was opened in place. Call it after the wallet is closed, since until
// then the engine still works on the temporary file.
void WalletFileOpener::putReplacementInPlace()
{
    if (m_replacement && !m_replacement->replaceTarget())
        throw SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, m_side.getMessageName().c_str(),
                            platformErrorText(m_replacement->lastError()).c_str());
}

// Also called after a successful rename, and harmless when there is no replacement.
void WalletFileOpener::dropReplacement() { m_replacement.reset(); }

// Picks the message for openExisting from the most telling cause down: no wallet at all, a
// read-only file, a file in use, another version, and last the engine's bare code.
void WalletFileOpener::throwOpenError(uint32_t code)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (isInvalidFile(code))
        throwNotAWallet(m_side);
    // Asked of the file system and not read from the code, so on a read-only file every failure
    // but an invalid file is reported as read-only.
    if (files->fileExists(m_path.c_str()) && files->isReadOnly(m_path.c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_FILEISREADONLY, m_path.c_str());
    if (code == WalletFileCode::kInUse)
        throw SyncException(IDS_SYNCEXCEPTION_FILEINUSE, m_side.getDisplayName().c_str());
    if (code == WalletFileCode::kOlderFile || code == WalletFileCode::kNewerFile)
        throwVersionError(code == WalletFileCode::kOlderFile);
    throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTOPENWALLET, m_side.getDisplayName().c_str());
}

// The numbers in the message are the running program's version, not the file's.
void WalletFileOpener::throwVersionError(bool older)
{
    const AppVersion version = getAppVersion();
    throw SyncException(older ? IDS_SYNCEXCEPTION_OLD_WALLET : IDS_SYNCEXCEPTION_NEW_WALLET, version.major,
                        version.minor, version.patch, m_side.getDisplayName().c_str());
}

// Works on the wallet this opener holds, whereas convertToCurrentVersion passes its own probe to
// the same steps.
bool WalletFileOpener::unlock(PasswordList* candidates, WalletPasswordPrompter* prompter)
{
    return unlockWallet(*m_wallet, candidates, prompter);
}

// Tries the cheap and likely passwords first and asks the user last. Whichever wallet is passed,
// success leaves the accepted password in m_password and sets m_emptyPassword to match. A wrong
// password before the prompt is no error and just leads to the next step.
bool WalletFileOpener::unlockWallet(DBWallet::Wallet& wallet, PasswordList* candidates,
                                    WalletPasswordPrompter* prompter)
{
    // Such a wallet opens with the built-in password alone, so a failure here is thrown and no
    // other password is tried.
    if (wallet.isNoPasswordWallet()) {
        if (const uint32_t code = wallet.providePassword(DBWallet::defaultWalletPassword()))
            throwUnlockFailure(code);
        m_password.assign(DBWallet::defaultWalletPassword());
        m_emptyPassword = false;
        return true;
    }
    // Taken once, before any step can change m_password. The default and the empty password are
    // tried further down only when nothing was held.
    const bool held = m_password.c_str()[0] != 0;
    if (held && wallet.providePassword(m_password.c_str()) == 0) {
        if (candidates)
            candidates->addUniquePassword(m_password.c_str());
        m_emptyPassword = false;
        return true;
    }
    // The run's known passwords before the guesses: each wrong try costs a whole key derivation,
    // and the other copy of the wallet mostly has this one's password.
    for (size_t i = 0; candidates && i < candidates->size(); ++i) {
        if (wallet.providePassword(candidates->at(i)) == 0) {
            m_password.assign(candidates->at(i));
            // The list may hold an empty password, so the flag is worked out from the text and not
            // simply cleared.
            m_emptyPassword = m_password.c_str()[0] == 0;
            return true;
        }
    }
    // So does the password the prompter would answer first without asking; the guesses below
    // would fail for it.
    DBWallet::KeptPassword known;
    // An empty or default answer is left out here: those two have their own steps below, which run
    // only when no password was held.
    if (prompter && prompter->knownPassword(m_side.getWalletName().c_str(), m_side.getDisplayName().c_str(), known) &&
        known.c_str()[0] && std::wcscmp(known.c_str(), DBWallet::defaultWalletPassword()) != 0 &&
        wallet.providePassword(known.c_str()) == 0) {
        m_password = known;
        m_emptyPassword = false;
        if (candidates)
            candidates->addUniquePassword(known.c_str());
        return true;
    }
    // A wallet whose key ring the run took from another file opens with that file's password,
    // which the user may have typed already in this run, before it is asked for again.
    for (size_t i = 0; prompter && i < prompter->typedAnswers().size(); ++i) {
        const DBWallet::KeptPassword& typed = prompter->typedAnswers()[i];
        // A typed answer equal to the held password has failed already, and trying it again would
        // cost another key derivation.
        if (std::wcscmp(typed.c_str(), m_password.c_str()) != 0 && wallet.providePassword(typed.c_str()) == 0) {
            m_password = typed;
            m_emptyPassword = false;
            if (candidates)
                candidates->addUniquePassword(typed.c_str());
            return true;
        }
    }
    if (!held && wallet.providePassword(DBWallet::defaultWalletPassword()) == 0) {
        m_password.assign(DBWallet::defaultWalletPassword());
        m_emptyPassword = false;
        return true;
    }
    // m_password is empty already, because nothing was held, so only the flag has to change.
    if (!held && wallet.providePassword(L"") == 0) {
        m_emptyPassword = true;
        return true;
    }
    // Without a prompter the wallet stays locked, which is a plain false and no exception.
    if (!prompter)
        return false;
    const std::wstring name = m_side.getWalletName();
    const std::wstring display = m_side.getDisplayName();
    // The first round lets the prompter answer with what it knows; each later round forces a
    // question, or the same wrong answer could come back for ever. The loop ends with an accepted
    // password, a prompter that gives none, or an error other than a wrong password.
    for (bool forceAsk = false;; forceAsk = true) {
        DBWallet::KeptPassword answer;
        if (!prompter->getPassword(name.c_str(), display.c_str(), forceAsk, answer))
            return false;
        const uint32_t code = wallet.providePassword(answer.c_str());
        if (code == 0) {
            m_password = answer;
            m_emptyPassword = answer.c_str()[0] == 0;
            if (candidates)
                candidates->addUniquePassword(answer.c_str());
            return true;
        }
        if (code != WalletFileCode::kWrongPassword)
            throwUnlockFailure(code);
    }
}

void WalletFileOpener::throwUnlockFailure(uint32_t code)
{
    // Keys that do not open with the right password are damaged keys, not a locked wallet.
    if (isDamageCode(signedCode(code)))
        throwDamaged(m_side, code);
    throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
}

// Clamps the wish into the allowed range: with 12 to 13 allowed, 14 becomes 13 and 0 becomes 12.
// What comes back is the highest allowed version, not the target chosen.
int32_t WalletFileOpener::setTargetVersion(int32_t version, bool open)
{
    m_targetVersion = std::min(std::max(version, m_minimumVersion), m_maximumVersion);
    // An open wallet keeps its object, since making a new one would drop the file in use; only the
    // number is stored then.
    if (!open)
        makeWallet();
    return m_maximumVersion;
}

// Each bound is taken on its own, and only as 12 or 13; another value leaves that bound as it was.
void WalletFileOpener::setAllowedVersions(int32_t minimum, int32_t maximum, bool open)
{
    // A minimum of 0 means 12 and a maximum of 0 means the same as the minimum, so (0, 0) allows
    // 12 alone and (13, 0) allows 13 alone.
    const int32_t newMinimum = minimum ? minimum : 12;
    const int32_t newMaximum = maximum ? maximum : newMinimum;
    bool taken = false;
    if (newMinimum == 12 || newMinimum == 13) {
        m_minimumVersion = newMinimum;
        taken = true;
    }
    if (newMaximum == 12 || newMaximum == 13) {
        // A maximum below the minimum is raised to it: (13, 12) gives 13 for both.
        m_maximumVersion = std::max(newMaximum, m_minimumVersion);
        taken = true;
    }
    // A target set earlier is clamped again to the new range. Without one it stays 0, so that no
    // version is asked for.
    if (taken && m_targetVersion)
        setTargetVersion(m_targetVersion, open);
}

// Probes the file's version, unlocks it only if it is too old, closes it, and then lets the
// upgrader open the same path. A missing file, one the probe cannot open, and one already at the
// target are left alone without an error.
void WalletFileOpener::convertToCurrentVersion(const std::wstring& path, WalletPasswordPrompter* prompter, Log* log)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!files->fileExists(path.c_str()))
        return;
    int32_t target = static_cast<int32_t>(DBWallet::getCurrentDatabaseVersion());
    // The conversion version can only lower the target; one above the engine's current version is
    // ignored, and 0 means none was set.
    if (m_conversionVersion && m_conversionVersion < target)
        target = m_conversionVersion;

    bool unlocked = false;
    int32_t version = 0;
    {
        // An object of its own, so m_wallet is not touched. Its minimum version is 1 because old
        // files are just what is looked for here.
        DBWallet::Wallet probe(0, m_platform);
        probe.setMinimumVersion(1);
        bool created = false;
        if (probe.openFile(path.c_str(), created, kOpenReadWriteFlags, 0) != 0)
            return;
        version = static_cast<int32_t>(probe.getDatabaseVersion());
        // The user is bothered for a password only when there is something to upgrade. The
        // password found is left in m_password, where the upgrader takes it from below.
        if (version < target)
            unlocked = unlockWallet(probe, nullptr, prompter);
        // The upgrader opens the same path next, so the probe must have let go of the file.
        probe.close();
    }
    if (version >= target)
        return;
    const std::wstring display = m_side.getDisplayName();
    // A wallet that stayed locked skips the upgrade and ends in the same exception as a failed
    // one, with 51 as its code.
    uint32_t code = unlocked ? 0 : 51;
    DBWallet::WalletUpgrader::CardNameList skipped;
    if (unlocked) {
        DBWallet::WalletUpgrader upgrader(m_platform, static_cast<uint32_t>(target));
        code = upgrader.open(path.c_str(), nullptr);
        // An empty password is not passed on. Each step runs only while the code is still 0, so
        // the first failure is the one reported.
        if (code == 0 && m_password.c_str()[0])
            code = upgrader.providePassword(m_password.c_str());
        if (code == 0)
            code = upgrader.upgrade(&skipped);
    }
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCONVERTREMOTEWALLET, display.c_str());
    // The file is upgraded by now; the log only tells of it, with one line, or with a count and
    // then a line for each skipped card.
    if (!log)
        return;
    if (skipped.empty()) {
        log->logWalletUpgraded(display.c_str(), static_cast<uint32_t>(target));
        return;
    }
    log->logWalletUpgradedCardsSkipped(display.c_str(), skipped.count());
    for (const std::wstring& card : skipped)
        log->logCardWasSkipped(cardReference(card, true).c_str());
}

} // namespace Sync
