/*
 * Gives a sync location its default behaviour: cards gathered in memory by id, neutral answers
 * about the kind of location, and a backup taken on opening. An added card goes into an index of
 * what the location holds and a buffer of full copies, and the buffer alone decides which cards
 * count as to be written. A removed card's buffered copy is set aside so that it can be restored.
 * For backups, setBackupOptions comes before open, which may copy the file, and discardBackup
 * comes last, once it is known whether the wallet changed.
 */
#include "sync/SLDAT.h"

#include "base/PlatformFactory.h"
#include "sync/Log.h"
#include "sync/SettingsFields.h"
#include "sync/SyncClock.h"
#include "sync/TandrelSyncContext.h"

#include <cerrno>
#include <cwchar>

namespace Sync {

namespace {

// Backups of one second are numbered 000 to 999.
constexpr int kBackupNumbers = 1000;

} // namespace

SLDAT::SLDAT(TandrelSyncContext& context) : m_platform(context.getPlatform()), m_context(context) {}

SLDAT::~SLDAT() = default;

bool SLDAT::acceptsCardType(int32_t) { return true; }

void SLDAT::finish() {}

void SLDAT::setPassword(const wchar_t* password) { m_password.assign(password); }

const wchar_t* SLDAT::getPassword() const { return m_password.c_str(); }

bool SLDAT::keepsFileSections() { return true; }

bool SLDAT::isLastSyncCopy() { return false; }

std::wstring SLDAT::getLocationDetail() { return {}; }

void SLDAT::open(uint32_t mode) { makeBackup(mode); }

int32_t SLDAT::getEncryptionType()
{
    SettingsRecord settings{};
    getSettings(settings);
    // The 16-bit value is taken as signed before it widens, so a stored 0xFFFF is answered as -1
    // and not 65535.
    return static_cast<int16_t>(SettingsFields::get16(settings, SettingsFields::kEncryptionType));
}

// Replaces whatever the index and the buffer held for this id. The buffer gets its own copy, made
// as the two virtual answers say, so a derived class can change what is copied by overriding them.
void SLDAT::addCard(const BufferedCard& card)
{
    const int64_t id = card.getCardId();
    m_cardIndex[id] = card.makeCardInfo();
    m_cardBuffer[id] = std::make_unique<BufferedCard>(card, keepsFileSections(), isLastSyncCopy());
}

// A card known to the index alone leaves no copy behind, so restoreCard answers null for it.
void SLDAT::removeCard(int64_t id)
{
    m_cardIndex.erase(id);
    const auto buffered = m_cardBuffer.find(id);
    if (buffered == m_cardBuffer.end())
        return;
    // The first copy taken out is the one a restore puts back.
    if (!m_removedCards.count(id))
        m_removedCards[id] = std::move(buffered->second);
    // Erased even where an earlier copy was already kept: remove version A, add B and remove
    // again, and B is dropped while A stays restorable.
    m_cardBuffer.erase(buffered);
}

// The caller owns the returned copy; addCard puts a separate one in the buffer. The kept copy is
// used up, so a second call for the same id answers null unless the card is removed again.
std::unique_ptr<BufferedCard> SLDAT::restoreCard(int64_t id)
{
    const auto removed = m_removedCards.find(id);
    if (removed == m_removedCards.end())
        return nullptr;
    std::unique_ptr<BufferedCard> copy = std::move(removed->second);
    m_removedCards.erase(removed);
    addCard(*copy);
    return copy;
}

void SLDAT::getCheckValueA(uint64_t& value) { value = 0; }

void SLDAT::getCheckValueB(uint64_t& value) { value = 0; }

// syncWallets asks this of the remote side before it opens any wallet and gives up on false. The
// defaults are both 0 and so agree; an override of either value can make them differ.
bool SLDAT::checkValuesAgree()
{
    uint64_t a = 0, b = 0;
    getCheckValueA(a);
    getCheckValueB(b);
    return a == b;
}

// Drops the folders and the last extension only: "/a/home.old.wlt" gives "home.old", and a name
// whose only dot comes first, such as ".wlt", gives an empty string.
std::wstring SLDAT::getWalletName()
{
    const std::wstring path = getPath();
    const size_t slash = path.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return name;
}

bool SLDAT::isIPhone() { return false; }

bool SLDAT::isAndroidWireless() { return false; }

bool SLDAT::isDropbox() { return false; }

bool SLDAT::isCloudDrive() { return false; }

std::wstring SLDAT::getDisplayName() { return getPath(); }

std::wstring SLDAT::getLocationPath() { return getPath(); }

bool SLDAT::isOnMissingVolume() { return false; }

bool SLDAT::willWriteCard(int64_t id) { return m_cardBuffer.count(id) != 0; }

bool SLDAT::isUnlocked() { return false; }

std::wstring SLDAT::getMessageName() { return getDisplayName(); }

bool SLDAT::saveSyncState() { return false; }

uint32_t SLDAT::initialCommitCount() { return 0; }

// An id found in neither map leaves the caller an empty card, so values from an earlier use of the
// same object don't pass for this card's.
void SLDAT::getCardIfPresent(int64_t id, BufferedCard& card)
{
    if (m_cardIndex.count(id) || m_cardBuffer.count(id))
        getCard(id, card);
    else
        card.assignFrom(BufferedCard());
}

// A null or empty folder turns backups off. Clearing m_backupDone lets the next suitable open make
// one again.
void SLDAT::setBackupOptions(bool isRemoteSide, const wchar_t* backupFolder, bool markRemote, Log* log)
{
    m_isRemoteSide = isRemoteSide;
    m_backupFolder = backupFolder ? backupFolder : L"";
    m_markRemote = markRemote;
    m_log = log;
    m_backupDone = false;
}

void SLDAT::makeBackup(uint32_t mode)
{
    if (m_backupDone || m_backupFolder.empty())
        return;
    // The remote side is backed up only when it is about to be written whole; the local side in
    // every mode but as a source. A two-way merge, which opens both read-write, thus backs up only
    // the local side here.
    const bool wanted = m_isRemoteSide ? mode == kOpenDestination : mode != kOpenSource;
    if (!wanted)
        return;
    const std::wstring path = getPath();
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (files->fileExists(path.c_str()))
        m_backupPath = makeBackupCopy(m_backupFolder, path, files->fileNamePart(path.c_str()), m_markRemote, m_log);
    // Set also when there was no file or the copy failed, so later opens don't try again.
    m_backupDone = true;
}

// Answers the path of the new backup, or an empty string if none was made. A remote "home.wlt"
// saved at 14:07:09 becomes "yymmdd-140709-000-home.wlt.remote.backup", with the day's digits in
// front.
std::wstring SLDAT::makeBackupCopy(const std::wstring& folder, const std::wstring& sourcePath,
                                   const std::wstring& fileName, bool markRemote, Log* log)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = TandrelSyncContext::instance().getPlatform()->getFileSystem();
    if (!files->isDirectory(folder.c_str()))
        files->createDirectoryPath(folder.c_str());
    const std::tm local = syncLocalTime();
    wchar_t stamp[50];
    // On a result of 0 the buffer's contents are undefined, so it is made an empty string and the
    // name starts with the number.
    if (std::wcsftime(stamp, 50, L"%y%m%d-%H%M%S-", &local) == 0)
        stamp[0] = 0;
    std::wstring base = folder;
    files->ensureTrailingSlash(base);
    base += stamp;
    const std::wstring name = fileName + (markRemote ? L".remote" : L"") + L".backup";

    std::wstring candidate;
    // Takes the lowest free number; candidate stays empty only when all of 000 to 999 exist.
    for (int n = 0; n < kBackupNumbers && candidate.empty(); ++n) {
        wchar_t number[8];
        std::swprintf(number, 8, L"%03d", n);
        const std::wstring path = base + number + L"-" + name;
        if (!files->fileExists(path.c_str()))
            candidate = path;
    }
    if (candidate.empty()) {
        // Every name of this second is taken: go on without a backup rather than overwrite one.
        if (log)
            log->logUnableToBackupWallet(sourcePath.c_str(), (base + L"999-" + name).c_str(), EEXIST);
        return {};
    }
    const bool copied = files->copyFile(sourcePath.c_str(), candidate.c_str(), false);
    if (!copied && log)
        log->logUnableToBackupWallet(sourcePath.c_str(), candidate.c_str(), files->getLastError());
    TandrelSyncContext::instance().getQaLog()->logBackingUp(sourcePath.c_str(), fileName.c_str(), candidate.c_str(),
                                                            markRemote);
    // A name whose copy failed is not ours: it is never deleted later as "our" backup.
    return copied ? candidate : std::wstring();
}

// Clearing the path afterwards makes a second call do nothing.
void SLDAT::discardBackup(bool changed)
{
    if (m_backupPath.empty() || changed)
        return;
    m_context.getQaLog()->logDeletingUnchangedBackup(m_backupPath.c_str());
    m_platform->getFileSystem()->deleteFile(m_backupPath.c_str());
    m_backupPath.clear();
}

} // namespace Sync
