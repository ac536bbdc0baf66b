/*
 * Gives wallet views their shared behaviour: the buffered cards and their index, plain defaults
 * for concrete views to override, and the backup of the wallet file. addCard fills index and
 * buffer together, while removeCard moves the buffered copy to a side map from which restoreCard
 * feeds it back through addCard. setBackupOptions has to run before open, because open takes the
 * backup and does nothing without a folder. The path remembered then is the one discardBackup
 * deletes when the wallet turns out unchanged.
 */
#include "sync/views/WalletView.h"

#include "base/PlatformFactory.h"
#include "sync/contents/SettingsFields.h"
#include "sync/log/Log.h"
#include "sync/log/SyncClock.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/views/BackupNames.h"

#include <cerrno>

namespace Sync {

namespace {

// How many numbers past the folder's largest are tried when another process took them meanwhile.
constexpr uint64_t kBackupNumbers = 1000;

} // namespace

// m_platform is declared ahead of m_context and so is initialised first; it must read the
// parameter, not the member.
WalletView::WalletView(TandrelSyncContext& context) : m_platform(context.getPlatform()), m_context(context) {}

WalletView::~WalletView() = default;

bool WalletView::acceptsCardType(int32_t) { return true; }

void WalletView::finish() {}

void WalletView::setPassword(const wchar_t* password) { m_password.assign(password); }

const wchar_t* WalletView::getPassword() const { return m_password.c_str(); }

bool WalletView::keepsFileSections() { return true; }

AttachedFileManager* WalletView::filesToCarry()
{
    // Tested first, so a view without file sections gets null even while a manager is set.
    if (!keepsFileSections())
        return nullptr;
    if (!m_attachedFiles)
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, 0, L"AttachedFileManager");
    return m_attachedFiles;
}

bool WalletView::isLastSyncCopy() { return false; }

std::wstring WalletView::getLocationDetail() { return {}; }

std::wstring WalletView::accessFailure() { return {}; }

void WalletView::open(uint32_t mode) { makeBackup(mode); }

int32_t WalletView::getEncryptionType()
{
    SettingsRecord settings{};
    getSettings(settings);
    // The cast makes the 16 bits signed: 0xFFFF comes out as -1, not 65535.
    return static_cast<int16_t>(SettingsFields::get16(settings, SettingsFields::kEncryptionType));
}

void WalletView::addCard(const BufferedCard& card)
{
    const int64_t id = card.getCardId();
    // A card whose id is already present replaces the earlier one in both maps; m_removedCards is
    // left alone, so a copy taken out before stays restorable.
    m_cardIndex[id] = card.makeCardInfo();
    m_cardBuffer[id] = std::make_unique<BufferedCard>(card, keepsFileSections(), isLastSyncCopy());
}

void WalletView::removeCard(int64_t id)
{
    // The index entry goes even when no copy is buffered; in that case nothing is kept for
    // restoreCard.
    m_cardIndex.erase(id);
    const auto buffered = m_cardBuffer.find(id);
    if (buffered == m_cardBuffer.end())
        return;
    // The first copy taken out is the one a restore puts back.
    if (!m_removedCards.count(id))
        m_removedCards[id] = std::move(buffered->second);
    // Add A, remove it, add B under the same id, remove again: A stays in m_removedCards and B is
    // destroyed here.
    m_cardBuffer.erase(buffered);
}

std::unique_ptr<BufferedCard> WalletView::restoreCard(int64_t id)
{
    const auto removed = m_removedCards.find(id);
    if (removed == m_removedCards.end())
        return nullptr;
    std::unique_ptr<BufferedCard> copy = std::move(removed->second);
    // Dropped before the card is added again, so a second restore of the same id answers null.
    m_removedCards.erase(removed);
    addCard(*copy);
    return copy;
}

void WalletView::getCheckValueA(uint64_t& value) { value = 0; }

void WalletView::getCheckValueB(uint64_t& value) { value = 0; }

bool WalletView::checkValuesAgree()
{
    // A view that overrides neither getter compares 0 with 0 and so agrees.
    uint64_t a = 0, b = 0;
    getCheckValueA(a);
    getCheckValueB(b);
    return a == b;
}

std::wstring WalletView::getWalletName()
{
    const std::wstring path = getPath();
    const size_t slash = path.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Searched after the folders are cut off, so a dot in a folder name does no harm:
    // "/my.dir/Home.v2.wlt" gives "Home.v2", and "/my.dir/Home" stays "Home".
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return name;
}

bool WalletView::isIPhone() { return false; }

bool WalletView::isAndroidWireless() { return false; }

bool WalletView::isDropbox() { return false; }

bool WalletView::isCloudDrive() { return false; }

bool WalletView::isFtpFolder() { return false; }

std::wstring WalletView::getDisplayName() { return getPath(); }

std::wstring WalletView::getLocationPath() { return getPath(); }

bool WalletView::isOnMissingVolume() { return false; }

bool WalletView::willWriteCard(int64_t id) { return m_cardBuffer.count(id) != 0; }

bool WalletView::isUnlocked() { return false; }

std::wstring WalletView::getMessageName() { return getDisplayName(); }

bool WalletView::saveSyncState() { return false; }

uint32_t WalletView::initialCommitCount() { return 0; }

void WalletView::getCardIfPresent(int64_t id, BufferedCard& card)
{
    if (m_cardIndex.count(id) || m_cardBuffer.count(id))
        getCard(id, card);
    else
        card.assignFrom(BufferedCard());
}

void WalletView::setBackupOptions(bool isRemoteSide, const wchar_t* backupFolder, bool markRemote, Log* log)
{
    m_isRemoteSide = isRemoteSide;
    // A null folder becomes an empty one, which turns the backup off.
    m_backupFolder = backupFolder ? backupFolder : L"";
    m_markRemote = markRemote;
    m_log = log;
    m_backupDone = false;
}

void WalletView::makeBackup(uint32_t mode)
{
    if (m_backupDone || m_backupFolder.empty())
        return;
    // The remote side is backed up only as a destination (2); the other side in every mode but
    // source (1), so a read-write open (0) copies that side alone.
    const bool wanted = m_isRemoteSide ? mode == kOpenDestination : mode != kOpenSource;
    // m_backupDone stays false here, so a later open in another mode can still make the backup.
    if (!wanted)
        return;
    const std::wstring path = getPath();
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (files->fileExists(path.c_str()))
        m_backupPath = makeBackupCopy(m_backupFolder, path, files->fileNamePart(path.c_str()), m_markRemote, m_log);
    // Set even when the file was absent or its copy failed: later opens do not try again until
    // setBackupOptions resets it.
    m_backupDone = true;
}

std::wstring WalletView::makeBackupCopy(const std::wstring& folder, const std::wstring& sourcePath,
                                        const std::wstring& fileName, bool markRemote, Log* log)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = TandrelSyncContext::instance().getPlatform()->getFileSystem();
    if (!files->isDirectory(folder.c_str()))
        files->createDirectoryPath(folder.c_str());
    const std::tm local = syncLocalTime();
    std::wstring base = folder;
    files->ensureTrailingSlash(base);
    const uint64_t first = nextBackupNumber(backupNamesIn(folder));

    std::wstring candidate;
    // Stops at the first free name; with first = 8 the numbers 8 to 1007 are tried.
    for (uint64_t number = first; number < first + kBackupNumbers && candidate.empty(); ++number) {
        const std::wstring path = base + backupName(number, local, fileName, markRemote);
        if (!files->fileExists(path.c_str()))
            candidate = path;
    }
    if (candidate.empty()) {
        // Every number was taken meanwhile: go on without a backup rather than overwrite one.
        if (log)
            log->logUnableToBackupWallet(
                sourcePath.c_str(), (base + backupName(first + kBackupNumbers, local, fileName, markRemote)).c_str(),
                EEXIST);
        return {};
    }
    const bool copied = files->copyFile(sourcePath.c_str(), candidate.c_str(), false);
    // The error is read straight after the copy, before further calls could replace it.
    if (!copied && log)
        log->logUnableToBackupWallet(sourcePath.c_str(), candidate.c_str(), files->getLastError());
    TandrelSyncContext::instance().getQaLog()->logBackingUp(sourcePath.c_str(), fileName.c_str(), candidate.c_str(),
                                                            markRemote);
    // A name whose copy failed is not ours: it is never deleted later as "our" backup.
    return copied ? candidate : std::wstring();
}

void WalletView::discardBackup(bool changed)
{
    // An empty path means there is no backup of ours to delete; clearing it below makes a repeated
    // call harmless.
    if (m_backupPath.empty() || changed)
        return;
    m_context.getQaLog()->logDeletingUnchangedBackup(m_backupPath.c_str());
    m_platform->getFileSystem()->deleteFile(m_backupPath.c_str());
    m_backupPath.clear();
}

} // namespace Sync
