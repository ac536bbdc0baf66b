/*
 * Carries a wallet between a container file from the cloud and a local working copy. Unpacking
 * takes the key records of the local wallet, unlocks the container with them or with a password,
 * extracts the copy and may raise its database version. Packing loads the container, enters this
 * computer among its devices and stores the copy in it. Both share m_cloudWallet and one temporary
 * file, and the password kept while unlocking is what the upgrade uses later. The inner steps
 * return 0 or an error code, which unpack and pack turn into exceptions.
 */
#include "synclocations/clouddrive/CloudWalletView.h"

#include "base/ByteBuffer.h"
#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/log/Log.h"
#include "sync/log/RunValues.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/passwords/PasswordPrompter.h"
#include "synclocations/cloudcache/TempCopyPath.h"
#include "synclocations/clouddrive/CloudSyncMessages.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/Wallet.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <atomic>

namespace Sync {

namespace {

// Read-only, shared: the local wallet may be open in the run at the same time.
constexpr uint32_t kLocalWalletOpenMode = 13;
// The working copy, read and written by this process alone.
constexpr uint32_t kCopyOpenMode = 4;
// Old containers of key kind 1 cannot be opened with a password.
constexpr uint32_t kOldKeyKind = 1;
// With key kind 1 and a container format below this, unpackSteps skips the password search and
// returns the wrong-password code. Kind 1 with format 2, or another kind with format 1, does
// search.
constexpr uint32_t kFirstPasswordContainer = 2;
constexpr uint32_t kGracePeriodSeconds = 7 * 24 * 60 * 60;

// Wipes the exported key bytes when it goes out of scope, so the early returns of its users need
// no cleanup of their own.
struct KeyMaterial {
    uint32_t keyType = 0;
    ByteBuffer passwordBytes;
    ~KeyMaterial()
    {
        if (!passwordBytes.empty())
            cpplib::secureWipe(passwordBytes.data(), passwordBytes.size());
    }
};

// The key records of a wallet file, read without its password.
int32_t exportKeys(const cpplib::TCRefPtr<cpplib::File>& file, uint32_t mode, KeyMaterial& keys)
{
    DBWallet::Wallet wallet;
    bool created = false;
    if (const uint32_t code = wallet.openFromFile(file, created, mode, 0))
        return int32_t(code);
    // The records are read inside a transaction. endTransaction takes the code so far and its
    // return value replaces it, so a failure to end the transaction is reported too.
    uint32_t code = wallet.beginTransaction(false);
    if (!code) {
        uint32_t rounds = 0;
        ByteBuffer salt, iv;
        code = wallet.exportKeyRecords(keys.keyType, rounds, salt, iv, keys.passwordBytes);
        code = wallet.endTransaction(code);
    }
    // The wallet is closed even after a failed export. The earlier error wins, and the result of
    // closing counts only when the export went well.
    const uint32_t closed = wallet.close();
    return int32_t(code ? code : closed);
}

// The same from a wallet that the run holds open (and locked): read from a copy of its file in the
// private sync folder, which is deleted again.
int32_t exportKeysOfOpenWallet(cpplib::FileSystem& files, const std::wstring& path, KeyMaterial& keys)
{
    const std::wstring copy = makeTempCopyPath();
    if (copy.empty() || !files.copyFile(path.c_str(), copy.c_str(), true)) {
        // The error is read before deleteFile, which could change it. File errors come back
        // negated, so 5 becomes -5, and -1 stands for a failure without an error number.
        const int error = files.getLastError();
        files.deleteFile(copy.c_str());
        return error ? -error : -1;
    }
    const int32_t result = exportKeys(files.makeFile(copy.c_str()), kLocalWalletOpenMode, keys);
    files.deleteFile(copy.c_str());
    return result;
}

SyncQaLog& qaLog() { return SyncQaLog::instance(); }

// Read when pack creates a container object, so a later change does not touch a container that
// already exists. It is atomic because it is shared by the whole process.
std::atomic<uint32_t> g_newContainerIterations{CloudWalletHeader::kDefaultIterations};

} // namespace

CloudWalletView::CloudWalletView(const wchar_t* locationName, const std::wstring& localWalletPath, Log* syncLog)
    : WorkingCopyView(TandrelSyncContext::instance(), locationName), m_fileSystem(m_platform->getFileSystem()),
      m_localWalletPath(localWalletPath), m_syncLog(syncLog)
{}

CloudWalletView::~CloudWalletView()
{
    // The container object was built on this file, so its reference is dropped before the file is
    // deleted.
    m_cloudWallet = nullptr;
    if (m_cloudWalletFile && m_cloudWalletFile->exists())
        m_fileSystem->deleteFileObject(m_cloudWalletFile);
}

std::wstring CloudWalletView::fileBaseName() const
{
    std::wstring name = m_fileSystem->fileNamePart(m_localWalletPath.c_str());
    // "Home.v2.dat" gives "Home.v2", while ".dat" and "Home" stay whole.
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::wstring CloudWalletView::getDisplayName() { return formatDisplayName(cloudWalletName()); }

void CloudWalletView::setNewContainerIterationsForTesting(uint32_t iterations)
{
    g_newContainerIterations = iterations;
}

void CloudWalletView::setConversionVersion(int32_t version)
{
    WorkingCopyView::setConversionVersion(version);
    // Kept here as well for checkUpgrade, where 0 means no cap.
    m_versionCap = version;
}

const cpplib::TCRefPtr<cpplib::File>& CloudWalletView::cloudWalletFile()
{
    if (m_cloudWalletFile)
        return m_cloudWalletFile;
    getSyncTempFolder(); // throws when the private folder cannot be made
    const std::wstring path = Sync::makeTempCopyPath();
    if (path.empty())
        throw SyncExceptionEx(kMsgCannotFormatCounter);
    m_cloudWalletFile = m_fileSystem->makeFile(path.c_str());
    // unpack takes the existence of this file as the sign that a container was downloaded, so a
    // leftover at the path would be mistaken for one.
    if (m_cloudWalletFile->exists())
        m_cloudWalletFile->remove();
    return m_cloudWalletFile;
}

std::wstring CloudWalletView::cloudWalletPath()
{
    wchar_t path[4096] = {};
    cloudWalletFile()->getPath(path, 4096);
    return path;
}

void CloudWalletView::unpack()
{
    // Without a download m_cloudWallet is left as it is. If it is null, pack creates the
    // container.
    if (!cloudWalletFile()->exists())
        return;
    qaLog().logExtractingWallet(cloudWalletPath().c_str(), m_path.c_str());
    // Any nonzero code ends in the same message, so the code itself does not reach the caller.
    if (unpackSteps() != 0)
        throw SyncExceptionEx(kMsgCannotExtractWallet, getDisplayName().c_str());
    qaLog().logFinishedExtractingWallet();
}

// Runs as a chain in which a step starts only while the result is still 0. The order matters:
// extraction needs an unlocked container, and checkUpgrade opens the extracted copy.
int32_t CloudWalletView::unpackSteps()
{
    KeyMaterial keys;
    int32_t result = exportKeysOfOpenWallet(*m_fileSystem, m_localWalletPath, keys);
    // unpack has already called cloudWalletFile(), so m_cloudWalletFile is set here.
    if (!m_cloudWallet)
        m_cloudWallet = new CloudWalletContainer(m_cloudWalletFile);
    if (result == 0)
        result = m_cloudWallet->load();
    if (result == 0 && !m_cloudWallet->isUnlocked()) {
        // Local and cloud wallet normally share their key.
        result = m_cloudWallet->unlock(keys.passwordBytes.data(), keys.passwordBytes.size());
        // Only a wrong key leads to the password search. Other errors end the chain, since a
        // password would not cure them.
        if (result == kWrongPassword &&
            !(keys.keyType == kOldKeyKind && m_cloudWallet->getFormatVersion() < kFirstPasswordContainer))
            result = searchPassword();
    }
    if (result == 0)
        result = m_cloudWallet->extractWallet(m_fileSystem->makeFile(m_path.c_str()));
    if (result == 0)
        result = checkUpgrade();
    return result;
}

// Tries the remembered password first and then asks the prompter until an answer fits. A container
// without a password skips both.
int32_t CloudWalletView::searchPassword()
{
    if (!m_cloudWallet->hasNoPassword()) {
        if (m_password.c_str()[0] && m_cloudWallet->setPassword(m_password.c_str()) == 0)
            return 0;
        if (!m_prompter)
            return kWrongPassword;
        const std::wstring walletName = getWalletName(), displayName = getDisplayName();
        // The first request passes force as false, and those after a wrong answer pass true. The
        // loop ends with an accepted password, with an error other than a wrong password, or when
        // the prompter gives no answer, which is returned as a wrong password.
        for (bool force = false;; force = true) {
            DBWallet::KeptPassword answer;
            if (!m_prompter->getPassword(walletName.c_str(), displayName.c_str(), force, answer))
                return kWrongPassword;
            const int32_t result = m_cloudWallet->setPassword(answer.c_str());
            // Stored only once the container has accepted it, so checkUpgrade can hand m_password
            // to the upgrader.
            if (result == 0)
                m_password = answer;
            if (result != kWrongPassword)
                return result;
        }
    }
    if (const int32_t result = m_cloudWallet->unlockWithoutPassword())
        return result;
    // m_password then holds the default password instead of staying empty.
    m_password.assign(DBWallet::defaultWalletPassword());
    return 0;
}

int32_t CloudWalletView::checkUpgrade()
{
    const cpplib::TCRefPtr<cpplib::File> copy = m_fileSystem->makeFile(m_path.c_str());
    int32_t version = 0;
    bool noPassword = false;
    {
        // This block ends the wallet object before the upgrader opens the same file. close() is
        // called explicitly because its code must be checked.
        DBWallet::Wallet wallet;
        bool created = false;
        if (const uint32_t code = wallet.openFromFile(copy, created, kCopyOpenMode, 0))
            return int32_t(code);
        version = int32_t(wallet.getDatabaseVersion());
        noPassword = wallet.isNoPasswordWallet();
        if (const uint32_t code = wallet.close())
            return int32_t(code);
    }
    // When the local wallet's key opened the container, no password may be known. The upgrader
    // needs one for a protected wallet, so the copy keeps its version and this counts as success.
    if (!noPassword && !m_password.c_str()[0])
        return 0;
    const int32_t current = int32_t(DBWallet::getCurrentDatabaseVersion());
    // With a copy at version 5 and a current version of 8, a cap of 7 gives target 7 and a cap of
    // 0 gives 8. A cap of 5 leaves nothing to do.
    int32_t target = current;
    if (m_versionCap != 0 && m_versionCap < target)
        target = m_versionCap;
    if (target <= version)
        return 0;

    // Logged before the devices are weighed, so the warnings appear even when the upgrade is put
    // off below.
    warnOutdatedDevices();
    const uint32_t now = m_platform->getTimeSystem()->nowSeconds();
    // For a week after the software update the other devices have a say. With an update time of
    // 1000000, at 1500000 the left side is 895200 and the devices are checked; at 1700000 it is
    // 1095200 and the upgrade goes ahead without asking them.
    if (now - kGracePeriodSeconds < m_context.getSoftwareUpdateTime()) {
        uint32_t lowestWallet = 0, lowestContainer = 0;
        if (const int32_t code = m_cloudWallet->getMinDeviceVersions(lowestWallet, lowestContainer))
            return code;
        if (int32_t(lowestWallet) < target)
            return 0; // the other devices cannot read the new format yet
    }

    DBWallet::WalletUpgrader upgrader(m_platform, uint32_t(target));
    // The first nonzero code skips the remaining steps. A wallet without a password goes straight
    // from opening to upgrading.
    uint32_t code = upgrader.openSource(copy, nullptr);
    if (code == 0 && !noPassword)
        code = upgrader.providePassword(m_password.c_str());
    if (code == 0)
        code = upgrader.upgrade(nullptr);
    if (code == 0 && m_syncLog)
        m_syncLog->logMessage(kLogInformation, 1, kMsgWalletConverted, getDisplayName(), target);
    // Logged for failed upgrades as well, with their code. A nonzero code then makes unpack throw.
    qaLog().logUpgradedCloudWalletFormat(cloudWalletPath().c_str(), m_path.c_str(), target, int(code));
    return int32_t(code);
}

void CloudWalletView::warnOutdatedDevices()
{
    if (!m_syncLog)
        return;
    // An id of 0 means this computer has no device entry yet, so no entry is passed over as its
    // own.
    const uint64_t ownId = uint64_t(getSyncDeviceId());
    // Devices are measured against the current version and not the capped target: with a current
    // version of 8 and a cap of 7, a device at 7 is still named.
    const uint32_t current = DBWallet::getCurrentDatabaseVersion();
    for (const cpplib::TCRefPtr<CloudSyncDevice>& device : m_cloudWallet->getDevices())
        if ((ownId == 0 || device->getId() != ownId) && device->getWalletVersion() < current)
            m_syncLog->logMessage(kLogWarning, 1, kMsgDeviceShouldBeUpgraded, device->getName());
}

void CloudWalletView::pack()
{
    const std::wstring containerPath = cloudWalletPath();
    qaLog().logUpdatingCloudWallet(containerPath.c_str(), m_path.c_str());
    const cpplib::TCRefPtr<cpplib::File> container = m_fileSystem->makeFile(containerPath.c_str());
    const cpplib::TCRefPtr<cpplib::File> copy = m_fileSystem->makeFile(m_path.c_str());
    // Null when no container was unpacked before. The new object takes the iteration count in
    // force at this moment.
    if (!m_cloudWallet)
        m_cloudWallet = new CloudWalletContainer(container, g_newContainerIterations);

    int32_t result = m_cloudWallet->load();
    // A container file that exists may still be locked, and the key records of the working copy
    // are used to unlock it. With no file there is nothing to unlock.
    if (result == 0 && container->exists()) {
        KeyMaterial keys;
        result = exportKeys(copy, kLocalWalletOpenMode, keys);
        if (result == 0 && !m_cloudWallet->isUnlocked())
            m_cloudWallet->unlock(keys.passwordBytes.data(), keys.passwordBytes.size());
    }

    // The device entry is settled before packWallet, so that it is in the container being written.
    // An id of 0 asks the container for a new one, which is remembered so that later packs update
    // the same entry instead of adding another.
    const std::wstring name = getComputerName();
    const int64_t id = getSyncDeviceId();
    if (id == 0) {
        uint64_t newId = 0;
        m_cloudWallet->createDevice(name.c_str(), newId);
        if (newId != 0)
            setSyncDeviceId(int64_t(newId));
    } else {
        m_cloudWallet->setDevice(name.c_str(), uint64_t(id));
    }

    // Skipped after a failed load or key export, so the copy is not packed on top of an error.
    if (result == 0)
        result = m_cloudWallet->packWallet(copy);
    if (result != 0)
        throw SyncExceptionEx(kMsgCannotUpdateCloudWallet, containerPath.c_str());
    qaLog().logFinishedUpdatingCloudWallet();
}

} // namespace Sync
