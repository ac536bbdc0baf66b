/*
 * Gives a sync run its view of one wallet file. Opening reads settings and key data and, in the
 * modes that need them, the card index and categories, then leaves the wallet locked. Card and
 * category changes gather in memory until close(true), which writes cards, deletes those missing
 * from the index, saves categories and commits. Settings go to the engine at once; a new password,
 * a re-encryption or a new creation stamp runs in a transaction held until close. close(false)
 * drops that transaction, and a wallet rebuilt under a temporary name replaces the old file only
 * on commit.
 */
#include "sync/WalletFileView.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "sync/Log.h"
#include "sync/PasswordList.h"
#include "sync/PasswordPrompter.h"
#include "sync/RunValues.h"
#include "sync/SettingsFields.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"
#include "sync/SyncTexts.h"
#include "sync/TandrelSyncContext.h"
#include "sync/WalletSoundness.h"
#include "sync/WriteFailure.h"
#include "walletcrypto/Cryptor.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <deque>
#include <set>

namespace Sync {

namespace {

using DBWallet::DDCardRec;

// Wallet database codes that get their own message.
constexpr uint32_t kInvalidFile = 3;
constexpr uint32_t kNotAWallet = 5;
constexpr uint32_t kEmptyFile = 38;
constexpr uint32_t kNoCardSpace = 10;
constexpr uint32_t kInUse = 22;
constexpr uint32_t kNothingToCompact = 25;
constexpr uint32_t kNewerFile = 41;
constexpr uint32_t kNoSuchCard = 46;
constexpr uint32_t kWrongPassword = 49;
constexpr uint32_t kOlderFile = 52;
// Engine codes travel unsigned, so -3 is kept as 4294967293; signedCode gives -3 back where a code
// goes into an exception.
constexpr uint32_t kBadFileName = static_cast<uint32_t>(-3);
constexpr uint32_t kStopListing = 1004;
// Any code but 0 makes the engine's outermost transaction end drop its changes.
constexpr uint32_t kDropChanges = 1;

// Open flags of the wallet: read-write, and read-only source.
constexpr uint32_t kOpenReadWriteFlags = 4;
constexpr uint32_t kOpenSourceFlags = 13;

// Groups the codes for a file whose content cannot be taken as a wallet, so that opening treats
// them alike: an error in the modes that must keep the file, a rebuild in the others.
bool isInvalidFile(uint32_t code) { return code == kInvalidFile || code == kNotAWallet || code == kEmptyFile; }

// Codes by which the engine says that what it read is not what a wallet holds: a broken header,
// block, section or record, a missing record or category table, keys that do not fit together.
bool isDamageCode(int32_t code)
{
    using namespace DBWallet;
    // Built once, on the first call. A code missing here keeps its own error in open and unlock
    // instead of getting the damage message.
    static const std::set<uint32_t> codes = {DBA_INVALID_HEADER,
                                             DBA_FILE_READ,
                                             DBA_SIGNATURE,
                                             DBA_CHECKSUM,
                                             DBA_BLKSIZE,
                                             DBA_VERSION,
                                             DBA_SECTION_NUMBER,
                                             DBA_INVALID_BLOCK,
                                             DBA_INVALID_BUFFER,
                                             DBA_RECORD_TYPE,
                                             DBA_RECORD_NOT_PRESENT,
                                             DBA_ERR_SIZE_ZERO_FILE,
                                             DBW_APPLICATION_ID,
                                             DBW_DATABASE_FORMAT,
                                             DBW_CATEGORIES_NOT_OPEN,
                                             DBW_RECORD_NOT_FOUND,
                                             DBW_INVALID_RECORD_LENGTH,
                                             DBW_ENCRYPTION_TYPE,
                                             DBW_ENCRYPTION_NOT_INITIALIZED,
                                             DBW_ERR_SXN_NOT_FOUND,
                                             DDR_INVALID_FIELD_LENGTH,
                                             DDR_INVALID_FIELD_TYPE,
                                             DDR_INVALID_VALUE,
                                             DCR_CANT_DECRYPT,
                                             RAR_SECTION_KIND,
                                             RAR_RANGE,
                                             DBS_TABLE_DOES_NOT_EXIST};
    // Zero and negative codes do not count as damage: replaceBeside passes file system errors on
    // as negative numbers, and those say nothing about the wallet's content.
    return code > 0 && codes.count(static_cast<uint32_t>(code)) != 0;
}

int32_t signedCode(uint32_t code) { return static_cast<int32_t>(code); }

// The folders under which removable disks are mounted, each ending in a slash, as
// isOnMissingVolume expects. For USER=user1 the list is /media/user1/, /run/media/user1/ and
// /mnt/; without USER only /mnt/ remains. It is handed out by reference because
// setRemovableMediaRoots replaces its content.
std::vector<std::wstring>& removableMediaRoots()
{
    static std::vector<std::wstring> roots = [] {
        const char* user = std::getenv("USER");
        const std::wstring name = user ? utf8ToWString(user) : L"";
        std::vector<std::wstring> list;
        if (!name.empty()) {
            list.push_back(L"/media/" + name + L"/");
            list.push_back(L"/run/media/" + name + L"/");
        }
        list.push_back(L"/mnt/");
        return list;
    }();
    return roots;
}

// Lists the stored cards that sync may work on; a card without an id, or with a plain protected
// part, stops the sync.
class CardIndexLister : public DBWallet::DDCardRecLister {
public:
    explicit CardIndexLister(std::function<void(int64_t, const DDCardRec&)> take) : m_take(std::move(take)) {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        const int64_t id = static_cast<int64_t>(card.LongLongFieldValue(DDCardRec::CARD_ID));
        const uint16_t* flags = card.GetFieldPtr(DDCardRec::DELIMITER);
        // A card passes with a nonzero id and either no delimiter field or one with the opaque bit
        // set. The first card that fails is remembered and ends the listing.
        if (id != 0 && (!flags || (flags[0] & DBWallet::DDRecord::DELIMITER_OPAQUE))) {
            m_take(id, card);
            return 0;
        }
        refused = true;
        refusedId = id;
        const uint16_t* name = card.GetFieldPtr(DDCardRec::NAME);
        refusedName = name ? utf16ToWString(reinterpret_cast<const char16_t*>(name)) : std::wstring();
        return kStopListing;
    }

    // Tells listCards which card stopped the listing; refusedId 0 means it had no id, another
    // value that its protected part is plain.
    bool refused = false;
    int64_t refusedId = 0;
    std::wstring refusedName;

private:
    std::function<void(int64_t, const DDCardRec&)> m_take;
};

// Runs the lister over the wallet's cards and turns its refusals and failures into exceptions.
void listCards(DBWallet::Wallet& wallet, CardIndexLister& lister, WalletView& side, const wchar_t* failureKey)
{
    const uint32_t code = wallet.forEachCard(lister, false);
    // The refusal is looked at before the code: the listing was stopped by returning kStopListing,
    // which could otherwise be reported as an engine failure.
    if (lister.refused)
        throw SyncException(
            lister.refusedId == 0 ? IDS_SYNCEXCEPTION_CARDWITHOUTIDFOUND : IDS_SYNCEXCEPTION_UNENCRYPTEDCARDFOUND,
            cardReference(lister.refusedName, true).c_str(), side.getMessageName().c_str(), damageAdvice().c_str());
    if (code == kInvalidFile)
        throw SyncException(IDS_SYNCEXCEPTION_INVALIDWALLETFILE, side.getMessageName().c_str(), damageAdvice().c_str());
    if (code != 0)
        throw DBWalletSyncException(signedCode(code), failureKey);
}

// Null and empty count as equal, so a category without a custom icon name does not look changed
// against one with an empty name.
bool textsEqual(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a ? a : L"", b ? b : L"") == 0; }

} // namespace

WalletFileView::WalletFileView(TandrelSyncContext& context, const wchar_t* path, const wchar_t* locationPath)
    : WalletView(context)
{
    if (path)
        m_path = path;
    if (locationPath)
        m_locationPath = locationPath;
    makeWallet();
}

// A view that is still open is closed without commit: pending changes are dropped, and a wallet
// file that it created is deleted.
WalletFileView::~WalletFileView()
{
    try {
        close(false);
    } catch (...) {
        // A view that cannot close cleanly still frees what it holds.
    }
}

// Replaces the engine object, so it may run only while nothing is open. A target version is also
// set as the minimum version; with 0 no minimum is set.
void WalletFileView::makeWallet()
{
    m_wallet = std::make_unique<DBWallet::Wallet>(static_cast<uint32_t>(m_targetVersion), m_platform);
    if (m_targetVersion)
        m_wallet->setMinimumVersion(static_cast<uint32_t>(m_targetVersion));
}

bool WalletFileView::exists() { return m_platform->getFileSystem()->fileExists(m_path.c_str()); }

bool WalletFileView::canCreate()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    return exists() || files->isDirectory(files->parentFolderPath(m_path.c_str()).c_str());
}

void WalletFileView::open(uint32_t mode)
{
    // A failed open leaves nothing open. What the engine cannot read in a wallet it opens is
    // damage, whatever step found it.
    try {
        openAndRead(mode);
    } catch (const DBWalletSyncException& exception) {
        // openAndRead sets m_open last, so after a failure close() would return at once; the
        // engine has to be closed here.
        m_wallet->close();
        // A wallet just opened shows its cards' plain parts without a key: one that asks for the
        // key to list them has a damaged settings record.
        const int32_t code = exception.getDatabaseCode();
        if (!isDamageCode(code) && code != static_cast<int32_t>(DBWallet::DBW_PASSWORD_NOT_GIVEN))
            throw;
        throwDamaged(static_cast<uint32_t>(code));
    } catch (...) {
        m_wallet->close();
        throw;
    }
}

// Order matters: the old lists are emptied first, the file is opened in the way the mode asks, and
// only then are settings and keys read from it. m_open goes true last, so a failure midway leaves
// a view that still counts as closed.
void WalletFileView::openAndRead(uint32_t mode)
{
    WalletView::open(mode);
    m_categories.clear();
    m_cardIndex.clear();
    m_created = m_emptyPassword = false;
    if (mode == kOpenReadWrite || mode == kOpenSource)
        openExisting(mode);
    else
        openOrCreate(mode);

    readSettings();
    m_keyType = m_wallet->getEncryptionKeyType();
    // Only key type 2 has a key ring. Its key id is noted here and kept up to date by
    // replaceKeyRing and reencryptCards.
    if (m_keyType == 2) {
        if (const uint32_t code = m_wallet->getKeyId(m_keyId))
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
        if (const uint32_t code = m_wallet->getPasswordKeyId(m_passwordKeyId))
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    }
    readCopyMarks();
    // The view starts out locked; unlock has to succeed before getCardKey or reencryptCards can be
    // used.
    m_wallet->lock();
    m_open = true;
}

void WalletFileView::openExisting(uint32_t mode)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    // Checked before the engine is asked, so that a missing folder and a missing file each get
    // their own message, naming the one that is not there.
    if (!files->fileExists(m_path.c_str())) {
        const std::wstring folder = files->parentFolderPath(m_path.c_str());
        if (!files->isDirectory(folder.c_str()))
            throw SyncException(IDS_SYNCEXCEPTION_PATHNOTVALID, folder.c_str());
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOEXIST, m_path.c_str());
    }
    bool created = false;
    const uint32_t code =
        m_wallet->openFile(m_path.c_str(), created, mode == kOpenSource ? kOpenSourceFlags : kOpenReadWriteFlags, 0);
    if (code)
        throwOpenError(code, mode);
    // Only an older file is refused at this point, while openOrCreate minds any version but the
    // target. With target 13, a file of version 12 ends in the old-wallet message.
    if (m_targetVersion && static_cast<int32_t>(m_wallet->getDatabaseVersion()) < m_targetVersion) {
        m_wallet->close();
        throwVersionError(true);
    }
    // The file can vanish between the check above and the open. A new one made in its place is
    // reported as missing; taken as an empty wallet, it could look as if all cards had been
    // deleted.
    if (created) {
        m_wallet->close();
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOEXIST, m_path.c_str());
    }
    m_commitCount = m_wallet->getCommitCount();
    readCategories();
    readCardIndex();
}

// kOpenOrCreate has to keep an existing file, so another version or foreign content is an error
// there. The other modes that get here have such a file rebuilt by replaceBeside.
void WalletFileView::openOrCreate(uint32_t mode)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const std::wstring folder = files->parentFolderPath(m_path.c_str());
    if (!folder.empty() && !files->isDirectory(folder.c_str()))
        files->createDirectoryPath(folder.c_str());

    bool created = true;
    const int option = wantsOpenOption() ? static_cast<int>(files->getOpenOption(0)) : 0;
    const uint32_t code = m_wallet->openFile(m_path.c_str(), created, kOpenReadWriteFlags, option);
    // With a target version, a file that opens but has a different version counts as a mismatch in
    // either direction; without one, only the engine's own older and newer codes do.
    const bool otherVersion =
        code == kOlderFile || code == kNewerFile ||
        (code == 0 && m_targetVersion && static_cast<int32_t>(m_wallet->getDatabaseVersion()) != m_targetVersion);
    if (otherVersion) {
        if (mode == kOpenOrCreate) {
            if (code == 0)
                m_wallet->close();
            throwVersionError(code == kOlderFile);
        }
        replaceBeside(mode, code == 0);
    } else if (isInvalidFile(code)) {
        if (mode == kOpenOrCreate)
            throwNotAWallet();
        replaceBeside(mode, false);
    } else if (code == kBadFileName) {
        // The engine has one code for both cases; whether the folder exists decides if the file
        // name or the folder is blamed.
        if (files->isDirectory(folder.c_str()))
            throw SyncException(IDS_SYNCEXCEPTION_FILESPECNOTVALID, m_path.c_str());
        throw SyncException(IDS_SYNCEXCEPTION_PATHNOTVALID, folder.c_str());
    } else if (code == kInUse) {
        throw SyncException(IDS_SYNCEXCEPTION_FILEINUSE, getDisplayName().c_str());
    } else if (code) {
        throw DBWalletSyncException(signedCode(code),
                                    mode == kOpenDestination ? IDS_SYNCEXCEPTION_CANTINITNEWWALLET
                                                             : IDS_SYNCEXCEPTION_CANTOPENWALLET,
                                    getDisplayName().c_str());
    } else {
        // m_created makes close(true) commit even with nothing else to write, and close(false)
        // delete the file again. m_emptyPassword notes that a new wallet has no password yet.
        m_created = m_emptyPassword = created;
        if (created)
            m_wallet->setCommitCount(initialCommitCount());
    }
    m_commitCount = m_wallet->getCommitCount();
    // In the other modes index and categories stay empty until they are filled from outside. That
    // matters at close: stored cards whose ids are not in m_cardIndex by then are deleted.
    if (mode == kOpenOrCreate) {
        readCardIndex();
        readCategories();
    }
}

// The destination's file cannot be kept (another version, or no wallet): a new wallet is built
// beside it under a temporary name and renamed over it only when close commits, so a failed or
// interrupted sync leaves the old file as it was.
void WalletFileView::replaceBeside(uint32_t mode, bool openedOld)
{
    if (openedOld)
        m_wallet->close();
    // The old file's commit count is carried over, so that the count goes on instead of starting
    // anew. It is read below the wallet layer, as that layer may have refused the file; if this
    // open fails too, the count starts at 0.
    uint32_t oldCounter = 0;
    {
        DBWallet::DBAccess raw(m_platform, 2);
        bool created = false;
        if (raw.open(m_path.c_str(), created, kOpenReadWriteFlags, 0) == 0) {
            oldCounter = raw.getCommitCount();
            raw.close();
        }
    }
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    m_replacement = std::make_unique<ReplacementFile>(m_path.c_str());
    if (!m_replacement->file()) {
        // Fetched before the reset, which destroys the object that knows it. It goes out negated:
        // an error of 13 is thrown as -13, which isDamageCode leaves alone.
        const int error = m_replacement->lastError();
        m_replacement.reset();
        throw DBWalletSyncException(
            -error, mode == kOpenDestination ? IDS_SYNCEXCEPTION_CANTINITNEWWALLET : IDS_SYNCEXCEPTION_CANTOPENWALLET,
            getDisplayName().c_str());
    }
    bool created = false;
    const int option = wantsOpenOption() ? static_cast<int>(files->getOpenOption(0)) : 0;
    const uint32_t code = m_wallet->openFromFile(m_replacement->file(), created,
                                                 DBWallet::DBAccess::MODE_NEW_FILE | kOpenReadWriteFlags, option);
    if (code) {
        m_replacement.reset();
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTINITNEWWALLET, getDisplayName().c_str());
    }
    m_wallet->setCommitCount(oldCounter);
    // The new wallet stands for the existing one; it has no password yet.
    m_created = false;
    m_emptyPassword = true;
    // Makes close(true) treat the wallet as changed from the start, so the engine commits the new
    // file before it is renamed, even when no card was written.
    m_recreated = true;
}

// Content that is no wallet is reported first, then a read-only file, even if the code speaks of
// use or version. What is left goes out with the engine's own code.
void WalletFileView::throwOpenError(uint32_t code, uint32_t)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (isInvalidFile(code))
        throwNotAWallet();
    if (files->fileExists(m_path.c_str()) && files->isReadOnly(m_path.c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_FILEISREADONLY, m_path.c_str());
    if (code == kInUse)
        throw SyncException(IDS_SYNCEXCEPTION_FILEINUSE, getDisplayName().c_str());
    if (code == kOlderFile || code == kNewerFile)
        throwVersionError(code == kOlderFile);
    throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTOPENWALLET, getDisplayName().c_str());
}

void WalletFileView::throwVersionError(bool older)
{
    const AppVersion version = getAppVersion();
    throw SyncException(older ? IDS_SYNCEXCEPTION_OLD_WALLET : IDS_SYNCEXCEPTION_NEW_WALLET, version.major,
                        version.minor, version.patch, getDisplayName().c_str());
}

void WalletFileView::readCategories() { readCategoryMap(m_categories); }

// Flattens the engine's tree, breadth first, into entries that name their parent, with 0 for the
// top level. A category 7 with a child 9 gives entry 7 with parent 0 and entry 9 with parent 7.
// The map is a parameter so that writeCategories can read the stored state without losing
// m_categories.
void WalletFileView::readCategoryMap(CategoryMap& map)
{
    map.clear();
    const uint32_t code = m_wallet->loadCategories();
    if (code == kInvalidFile)
        throwNotAWallet();
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADCATEGORYTABLE);
    const DBWallet::CategoryList* tree = m_wallet->getCategoryTree();
    if (!tree)
        return;
    std::deque<std::pair<const DBWallet::Category*, int64_t>> work;
    for (const DBWallet::Category* category : *tree)
        work.emplace_back(category, 0);
    while (!work.empty()) {
        const auto [category, parentId] = work.front();
        work.pop_front();
        const int64_t id = static_cast<int64_t>(category->getId());
        CategoryEntry& entry = map[id];
        entry.category.assignValues(*category);
        entry.parentId = parentId;
        for (const DBWallet::Category* child : category->getChildList())
            work.emplace_back(child, id);
    }
}

// Serves cards from the copies made by readCardIndex while that set is complete, else from the
// engine. The copies show the wallet as it was when the index was read, so whatever rewrites
// stored records must clear them, as reencryptCards, changePassword and close do.
uint32_t WalletFileView::readStoredCard(int64_t id, DDCardRec& record)
{
    if (!m_recordsRead)
        return m_wallet->getCard(static_cast<uint64_t>(id), record);
    const auto stored = m_storedRecords.find(id);
    if (stored == m_storedRecords.end())
        return kNoSuchCard;
    return record.DupRecord(stored->second->GetRecord());
}

void WalletFileView::readCardIndex()
{
    m_cardIndex.clear();
    m_storedRecords.clear();
    m_recordsRead = false;
    CardIndexLister lister([this](int64_t id, const DDCardRec& card) {
        auto record = std::make_unique<DDCardRec>();
        if (record->DupRecord(card.GetRecord()) == 0)
            m_storedRecords[id] = std::move(record);
        const uint16_t* name = card.GetFieldPtr(DDCardRec::NAME);
        m_cardIndex[id] = CardInfo{static_cast<int64_t>(card.LongLongFieldValue(DDCardRec::PARENT_ID)),
                                   static_cast<int64_t>(card.GetShortcutSourceId()),
                                   name ? utf16ToWString(reinterpret_cast<const char16_t*>(name)) : L""};
    });
    listCards(*m_wallet, lister, *this, IDS_SYNCEXCEPTION_CANTENUMERATEDATARECORDS);
    // Copies are used only when there is one for each indexed card. If 1 of 200 could not be
    // duplicated, all reads go to the engine: served from the copies, that card would look
    // missing, and writeCards would add it again instead of updating it.
    m_recordsRead = m_storedRecords.size() == m_cardIndex.size();
}

// Reads the settings record and the key identity. Both buffers are zeroed first, so bytes that are
// not filled read as 0, and the static_assert keeps the copied identity within m_keyInfo.
void WalletFileView::readSettings()
{
    m_settings.fill(0);
    uint32_t code = m_wallet->getSettings(m_settings.data(), static_cast<uint32_t>(m_settings.size()));
    DBWallet::WalletDatabase::KeyIdentity identity;
    if (code == 0)
        code = m_wallet->getKeyInfo(identity);
    if (code == kInvalidFile)
        throwNotAWallet();
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADAPPDATA);
    m_keyInfo.fill(0);
    static_assert(sizeof identity <= kKeyInfoSize);
    std::memcpy(m_keyInfo.data(), &identity, sizeof identity);
}

void WalletFileView::writeSettings(const SettingsRecord& settings)
{
    const uint32_t code = m_wallet->setSettings(settings.data(), static_cast<uint32_t>(settings.size()));
    if (code == kInvalidFile)
        throwNotAWallet();
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEAPPDATA);
    // Follows only after the engine took the record, so that after a failure m_settings still
    // tells what was there before.
    m_settings = settings;
}

// Reads a card once and then answers from m_cardBuffer, the same buffer writeCards goes through at
// close. A missing card gives an empty one unless cardsMustExist() forbids it; other read errors
// throw.
void WalletFileView::getCard(int64_t id, BufferedCard& card)
{
    auto buffered = m_cardBuffer.find(id);
    if (buffered == m_cardBuffer.end()) {
        DDCardRec record;
        const uint32_t code = readStoredCard(id, record);
        // The id goes into the message as two 32-bit halves: 0x0000000500000007 is passed as 5 and
        // 7.
        if (code && (code != kNoSuchCard || cardsMustExist()))
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTGETCARDRECORD,
                                        unsigned(uint64_t(id) >> 32), unsigned(uint64_t(id) & 0xFFFFFFFFu));
        auto made = code
                        ? std::make_unique<BufferedCard>()
                        : std::make_unique<BufferedCard>(m_wallet.get(), record, keepsFileSections(), isLastSyncCopy());
        // Lets mayDifferFromStored pass over this card without another read for as long as the
        // mark holds. An empty card made for a missing one does not get it.
        if (!code)
            made->markAsStored();
        buffered = m_cardBuffer.emplace(id, std::move(made)).first;
    }
    card.assignFrom(*buffered->second);
}

void WalletFileView::setSettings(const SettingsRecord& other)
{
    using namespace SettingsFields;
    // Has to be compared before writeSettings replaces m_settings. With another encryption type or
    // other key data, differsFromStored counts a buffered card as different even if its content is
    // equal.
    m_forceRewrite = get16(other, kEncryptionType) != get16(m_settings, kEncryptionType) ||
                     std::memcmp(other.data() + kKeyData, m_settings.data() + kKeyData, kKeyDataSize) != 0;
    SettingsRecord updated = m_settings;
    auto take = [&](size_t offset, size_t length) {
        std::memcpy(updated.data() + offset, other.data() + offset, length);
    };
    take(kWord4, 2);
    take(kFlags, kFlagsSize);
    // The copy above brought in all of the other wallet's flags; this puts the bits under
    // kFlagKeptPerWallet back to this wallet's own. If the mask were 4, other flags 7 and own
    // flags 0 would give 3.
    set16(updated, kFlags,
          static_cast<uint16_t>((get16(other, kFlags) & ~kFlagKeptPerWallet) |
                                (get16(m_settings, kFlags) & kFlagKeptPerWallet)));
    // Key data is taken over only if both records are of version 12 or below; with 12 on one side
    // and 13 on the other, this wallet keeps its own.
    if (get16(other, kVersion) <= 12 && get16(m_settings, kVersion) <= 12)
        take(kKeyData, kKeyDataSize);
    take(kWord76, 4);
    take(kEncryptionType, 2);
    take(kPasswordTime, 4);
    take(kPasswordData, kPasswordDataSize);
    take(kWord164, 2);
    writeSettings(updated);
}

void WalletFileView::setCategories(const CategoryMap& categories)
{
    if (&categories != &m_categories)
        m_categories = categories;
}

void WalletFileView::getCategories(CategoryMap& categories)
{
    if (&categories != &m_categories)
        categories = m_categories;
}

bool WalletFileView::usesKeyRing() { return m_wallet->getEncryptionKeyType() == 2; }

KeyRing WalletFileView::getKeyRing()
{
    const uint16_t* words = nullptr;
    uint32_t count = 0;
    if (const uint32_t code = m_wallet->getKeyRing(words, count))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    // The words are copied into the result, so later changes to the engine's ring do not reach the
    // caller.
    return KeyRing(words, words + count);
}

void WalletFileView::replaceKeyRing(const KeyRing& ring)
{
    // An equal ring returns early, so the wallet is not marked as changed and close has no reason
    // to write it.
    if (getKeyRing() == ring)
        return;
    uint64_t before = 0, after = 0;
    if (const uint32_t code = m_wallet->getKeyId(before))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    if (const uint32_t code = m_wallet->replaceKeyRing(ring.data(), static_cast<uint32_t>(ring.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEKEYRINGDATA);
    m_keyRingChanged = true;
    m_emptyPassword = false;
    if (const uint32_t code = m_wallet->getKeyId(after))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    m_keyId = after;
    // Another key id means the stored cards were encrypted under a different key, so the buffered
    // ones are to be written again even if unchanged. With the same id the flag keeps its value.
    if (after != before)
        m_forceRewrite = true;
}

// Unlike replaceKeyRing, this leaves m_keyId and m_forceRewrite as they are. The password's time,
// its data and the no-password flag come from the other settings along with the ring; the
// remaining flag bits stay this wallet's own.
void WalletFileView::mergeKeyRing(const KeyRing& ring, const SettingsRecord& otherSettings)
{
    using namespace SettingsFields;
    if (const uint32_t code = m_wallet->mergeKeyRing(ring.data(), static_cast<uint32_t>(ring.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEKEYRINGDATA);
    m_keyRingChanged = true;
    m_emptyPassword = false;
    SettingsRecord updated = m_settings;
    std::memcpy(updated.data() + kPasswordTime, otherSettings.data() + kPasswordTime, 4);
    std::memcpy(updated.data() + kPasswordData, otherSettings.data() + kPasswordData, kPasswordDataSize);
    set16(updated, kFlags,
          static_cast<uint16_t>((get16(updated, kFlags) & ~kFlagNoPassword) |
                                (get16(otherSettings, kFlags) & kFlagNoPassword)));
    writeSettings(updated);
}

// The key comes from the engine's cryptor, so the wallet must be open and unlocked; otherwise this
// throws and leaves the caller's key untouched.
void WalletFileView::getCardKey(CardKey& key)
{
    DBWallet::Cryptor* cryptor = m_open && m_wallet->isUnlocked() ? m_wallet->getCryptor() : nullptr;
    if (!cryptor)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    cryptor->getKey(key.key, &key.id);
    key.encryptionType = cryptor->getEncryptionType();
}

void WalletFileView::reencryptCards(const CardKey& key, uint64_t keyId)
{
    if (!m_open || !m_wallet->isUnlocked())
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    // The transaction must be running before the engine touches a record, so that a sync failing
    // later can still go back to the old encryption.
    holdChangesUntilClose();
    // The stored records change.
    m_storedRecords.clear();
    m_recordsRead = false;
    if (const uint32_t code = m_wallet->reencrypt(keyId, key.key, nullptr))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREENCRYPT);
    m_keyId = keyId;
    m_keyRingChanged = true;
}

void WalletFileView::changePassword(const wchar_t* newPassword, const SettingsRecord& otherSettings)
{
    using namespace SettingsFields;
    if (!m_open)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    // A wallet that has no password yet, such as one just made, opens with the empty one. A wallet
    // locked with another password must be unlocked by the caller first.
    if (!m_wallet->isUnlocked() && m_wallet->providePassword(L"") != 0)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    holdChangesUntilClose();
    SettingsRecord updated = m_settings;
    std::memcpy(updated.data() + kPasswordTime, otherSettings.data() + kPasswordTime, 4);
    std::memcpy(updated.data() + kPasswordData, otherSettings.data() + kPasswordData, kPasswordDataSize);
    // Written before setPassword and read back after it, since the engine may change the settings
    // record while it sets the password, and m_settings would then no longer match.
    writeSettings(updated);
    // A new password may re-encrypt the stored records.
    m_storedRecords.clear();
    m_recordsRead = false;
    if (const uint32_t code = m_wallet->setPassword(newPassword ? newPassword : L""))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREENCRYPT);
    m_password.assign(newPassword);
    m_passwordChanged = true;
    m_settings.fill(0);
    if (const uint32_t code = m_wallet->getSettings(m_settings.data(), static_cast<uint32_t>(m_settings.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADAPPDATA);
}

void WalletFileView::takeCreationStamp(const SettingsRecord& otherSettings)
{
    using namespace SettingsFields;
    // Equal stamps leave the wallet alone: no transaction is started, and m_stampChanged does not
    // make close commit.
    if (std::memcmp(otherSettings.data() + kCreationStamp, m_settings.data() + kCreationStamp, kCreationStampSize) == 0)
        return;
    if (!m_open)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    holdChangesUntilClose();
    SettingsRecord updated = m_settings;
    std::memcpy(updated.data() + kCreationStamp, otherSettings.data() + kCreationStamp, kCreationStampSize);
    writeSettings(updated);
    m_stampChanged = true;
}

bool WalletFileView::unlock(PasswordList* candidates) { return unlockWallet(*m_wallet, candidates); }

void WalletFileView::lock() { m_wallet->lock(); }

// Tries the default password for a wallet marked as having none; for others the held password, the
// run's candidates, the prompter's known one, the default, the empty one, and last the prompter
// itself. The one that fits ends up in m_password. A null list is allowed and skips its step;
// false means that no password was found or given.
bool WalletFileView::unlockWallet(DBWallet::Wallet& wallet, PasswordList* candidates)
{
    if (wallet.isNoPasswordWallet()) {
        if (const uint32_t code = wallet.providePassword(DBWallet::defaultWalletPassword()))
            throwUnlockFailure(code);
        m_password.assign(DBWallet::defaultWalletPassword());
        m_emptyPassword = false;
        return true;
    }
    // A held password that no longer fits is no error, and the search goes on. It does rule out
    // the default and empty guesses further down, which are made only when nothing is held.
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
            m_emptyPassword = m_password.c_str()[0] == 0;
            return true;
        }
    }
    // So does the password the prompter would answer first without asking; the guesses below
    // would fail for it.
    DBWallet::KeptPassword known;
    if (m_prompter && m_prompter->knownPassword(getWalletName().c_str(), getDisplayName().c_str(), known) &&
        known.c_str()[0] && std::wcscmp(known.c_str(), DBWallet::defaultWalletPassword()) != 0 &&
        wallet.providePassword(known.c_str()) == 0) {
        m_password = known;
        m_emptyPassword = false;
        if (candidates)
            candidates->addUniquePassword(known.c_str());
        return true;
    }
    if (!held && wallet.providePassword(DBWallet::defaultWalletPassword()) == 0) {
        m_password.assign(DBWallet::defaultWalletPassword());
        m_emptyPassword = false;
        return true;
    }
    if (!held && wallet.providePassword(L"") == 0) {
        m_emptyPassword = true;
        return true;
    }
    if (!m_prompter)
        return false;
    const std::wstring name = getWalletName();
    const std::wstring display = getDisplayName();
    // The first round lets the prompter answer without asking. After a wrong password forceAsk is
    // set, or the same answer could come back without end. The loop is left by a password that
    // fits, by no answer, or by an error other than a wrong password.
    for (bool forceAsk = false;; forceAsk = true) {
        DBWallet::KeptPassword answer;
        if (!m_prompter->getPassword(name.c_str(), display.c_str(), forceAsk, answer))
            return false;
        const uint32_t code = wallet.providePassword(answer.c_str());
        if (code == 0) {
            m_password = answer;
            m_emptyPassword = answer.c_str()[0] == 0;
            if (candidates)
                candidates->addUniquePassword(answer.c_str());
            return true;
        }
        if (code != kWrongPassword)
            throwUnlockFailure(code);
    }
}

void WalletFileView::throwUnlockFailure(uint32_t code)
{
    // Keys that do not open with the right password are damaged keys, not a locked wallet.
    if (isDamageCode(signedCode(code)))
        throwDamaged(code);
    throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
}

void WalletFileView::throwNotAWallet()
{
    throw SyncException(IDS_SYNCEXCEPTION_INVALIDWALLETFILE, getMessageName().c_str(), damageAdvice().c_str());
}

void WalletFileView::throwDamaged(uint32_t code)
{
    std::wstring detail;
    findDatabaseErrorText(code, detail);
    // The engine's text is a sentence; here it stands inside one.
    if (!detail.empty() && detail.back() == L'.')
        detail.pop_back();
    throwDamagedWallet(*this, detail);
}

int32_t WalletFileView::getDatabaseVersion()
{
    return m_open ? static_cast<int32_t>(m_wallet->getDatabaseVersion()) : 0;
}

// Clamps to the allowed range: with 12 to 13 allowed, 0 gives 12 and 20 gives 13. The result is
// the highest version allowed, not the one taken. A closed view gets a new engine object for the
// target; an open one keeps the object it has.
int32_t WalletFileView::setTargetVersion(int32_t version)
{
    m_targetVersion = std::min(std::max(version, m_minimumVersion), m_maximumVersion);
    if (!m_open)
        makeWallet();
    return m_maximumVersion;
}

// Accepts 12 and 13 only; 0 means 12 for the minimum, and the new minimum for the maximum. So (13,
// 0) allows just 13, and so does (13, 12), as an accepted maximum is raised to the minimum.
// Another number leaves its bound as it was.
void WalletFileView::setAllowedVersions(int32_t minimum, int32_t maximum)
{
    const int32_t newMinimum = minimum ? minimum : 12;
    const int32_t newMaximum = maximum ? maximum : newMinimum;
    bool taken = false;
    if (newMinimum == 12 || newMinimum == 13) {
        m_minimumVersion = newMinimum;
        taken = true;
    }
    if (newMaximum == 12 || newMaximum == 13) {
        m_maximumVersion = std::max(newMaximum, m_minimumVersion);
        taken = true;
    }
    // A target chosen earlier may lie outside the new range, so it is clamped again.
    if (taken && m_targetVersion)
        setTargetVersion(m_targetVersion);
}

std::wstring WalletFileView::getDisplayName()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    return formatDisplayName(files->fileNamePart(m_path.c_str()));
}

std::wstring WalletFileView::getLocationPath() { return m_locationPath.empty() ? m_path : m_locationPath; }

// A read that fails for whatever reason counts as absent, not only a missing card.
bool WalletFileView::cardExists(int64_t id)
{
    DDCardRec record;
    return readStoredCard(id, record) == 0;
}

std::wstring WalletFileView::formatDisplayName(const std::wstring& fileName) const
{
    if (m_locationPath.empty())
        return m_path;
    // Lowered one ASCII letter at a time, so that a position found in it is also valid in
    // fileName, which is the text that gets cut.
    std::wstring lower = fileName;
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    // Cut what follows the last ".wlt" or ".lastsync" segment.
    std::wstring name = fileName;
    // Holds the end of the rightmost segment that is followed by a dot or by the end of the name.
    // "Home.WLT.tmp" becomes "Home.WLT", "Home.wlt.lastsync" stays whole, and "Home.wltx" has no
    // such segment and is left uncut.
    size_t keep = std::wstring::npos;
    for (const wchar_t* segment : {L".wlt", L".lastsync"}) {
        const std::wstring text = segment;
        for (size_t at = lower.find(text); at != std::wstring::npos && at > 0; at = lower.find(text, at + 1)) {
            const size_t end = at + text.size();
            if (end == lower.size() || lower[end] == L'.')
                keep = keep == std::wstring::npos ? end : std::max(keep, end);
        }
    }
    if (keep != std::wstring::npos)
        name.resize(keep);
    return formatText(resourceText(IDS_DEVICEFILESPECFORUIFORMAT).c_str(), name.c_str(), m_locationPath.c_str());
}

void WalletFileView::setRemovableMediaRoots(std::vector<std::wstring> roots)
{
    removableMediaRoots() = std::move(roots);
}

// A wallet on a removable volume that is not plugged in is retried next run rather than dropped.
bool WalletFileView::isOnMissingVolume()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    for (const std::wstring& root : removableMediaRoots()) {
        if (m_path.size() <= root.size() || m_path.compare(0, root.size(), root) != 0)
            continue;
        // The search starts behind the root, so the volume is the first folder below it:
        // /media/user1/STICK for the path /media/user1/STICK/a.wlt.
        const size_t slash = m_path.find(L'/', root.size());
        const std::wstring volume = m_path.substr(0, slash);
        if (!files->isDirectory(volume.c_str()))
            return true;
        // Present but no mount point: the disk is not there, only its empty folder.
        std::string volumePath, parentPath;
        struct stat volumeStatus {
        }, parentStatus{};
        // A path that cannot be converted says nothing about the disk, so the volume is not
        // reported as missing.
        if (!wideToPath(volume.c_str(), volumePath) ||
            !wideToPath(files->parentFolderPath(volume.c_str()).c_str(), parentPath))
            return false;
        if (stat(volumePath.c_str(), &volumeStatus) != 0 || stat(parentPath.c_str(), &parentStatus) != 0)
            return true;
        // A mounted disk has a device number of its own; the same number as the parent folder
        // means that nothing is mounted there.
        return volumeStatus.st_dev == parentStatus.st_dev;
    }
    return false;
}

// Cards are written first, then deletions, categories and sync state; unused file sections go
// last, when it is settled which cards stay. The result tells whether content changed: a wallet
// merely created, with nothing put in, is committed but gives false. On a view that is not open
// this does nothing.
bool WalletFileView::close(bool commit)
{
    if (!m_open)
        return false;
    bool changed = m_recreated;
    if (commit) {
        try {
            writeCards(changed);
            const bool deleted = deleteRemovedCards();
            const bool categories = writeCategories();
            const bool syncState = saveSyncState();
            const bool sections = removeUnusedFileSections();
            changed = changed || deleted || categories || syncState || sections || m_keyRingChanged ||
                      m_passwordChanged || m_stampChanged;
            if (changed || m_created) {
                // Marks are written only together with other changes or into a new wallet; on
                // their own they do not cause a commit. They go in before the held transaction
                // ends.
                if (m_nextWrite.mark)
                    writeCopyMarks();
                if (const uint32_t code = endHeldChanges(true))
                    throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
                commitAndCompact();
                // Read again because the commit may have moved the count on.
                m_commitCount = m_wallet->getCommitCount();
            }
        } catch (const SyncException&) {
            // The engine's codes do not say why a write failed; the file system does.
            const std::wstring cause = writeFailureCause(m_path);
            // Either way the exception leaves with m_open still true, so a later close(false), at
            // the latest from the destructor, can drop the transaction and the replacement.
            if (cause.empty())
                throw;
            throw SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, getMessageName().c_str(), cause.c_str());
        }
    }
    // What was written makes the records read at open stale.
    m_storedRecords.clear();
    m_recordsRead = false;
    m_nextWrite = {};
    // Without commit (or after a failed one) the held re-encryption or password goes too.
    endHeldChanges(false);
    closeWallet();
    // The engine must have closed the new file before it is renamed over the old one.
    if (commit && m_replacement) {
        if (!m_replacement->replaceTarget())
            throw SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, getMessageName().c_str(),
                                platformErrorText(m_replacement->lastError()).c_str());
    }
    // Without commit a replacement in the making is dropped and the old file stays.
    m_replacement.reset();
    m_cardBuffer.clear();
    discardBackup(changed);
    m_open = false;
    // Takes back a file that openOrCreate made. After replaceBeside m_created is false, so the
    // user's old wallet is not deleted here.
    if (!commit && m_created)
        m_platform->getFileSystem()->deleteFile(m_path.c_str());
    return changed;
}

// Says whether the card has to be written and, through readCode, how: 0 means that there is a
// record to update, kNoSuchCard that the card must be added. Other read errors throw, so
// writeCards has to tell only these two apart.
bool WalletFileView::differsFromStored(int64_t id, const BufferedCard& card, uint32_t& readCode)
{
    DDCardRec storedRecord;
    readCode = readStoredCard(id, storedRecord);
    if (readCode == kNoSuchCard)
        return true;
    if (readCode)
        throw DBWalletSyncException(signedCode(readCode), IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD);
    // Unpacked with the same options as in getCard; otherwise equal cards could compare as
    // different.
    const BufferedCard stored(m_wallet.get(), storedRecord, keepsFileSections(), isLastSyncCopy());
    return m_forceRewrite || !BufferedCard::cardsEqual(stored, card);
}

// The cheap test ahead of differsFromStored, as it reads no record. True means only that a
// comparison is needed.
bool WalletFileView::mayDifferFromStored(const BufferedCard& card) const
{
    return m_forceRewrite || !card.isAsStored();
}

// Foretells by the same two tests what writeCards would do with the card as it is now. A card that
// is not in the buffer is not written.
bool WalletFileView::willWriteCard(int64_t id)
{
    const auto buffered = m_cardBuffer.find(id);
    uint32_t readCode = 0;
    return buffered != m_cardBuffer.end() && mayDifferFromStored(*buffered->second) &&
           differsFromStored(id, *buffered->second, readCode);
}

bool WalletFileView::isUnlocked() { return m_open && m_wallet->isUnlocked(); }

// Adds the path in brackets unless the display name is the path already, as it is without a
// location path.
std::wstring WalletFileView::getMessageName()
{
    const std::wstring display = getDisplayName();
    return display == m_path ? display : display + L" (" + m_path + L")";
}

void WalletFileView::writeCards(bool& changed)
{
    const bool unlocked = m_wallet->isUnlocked();
    for (auto& [id, card] : m_cardBuffer) {
        uint32_t readCode = 0;
        if (!mayDifferFromStored(*card) || !differsFromStored(id, *card, readCode))
            continue;
        // The card's files go in ahead of its record, so a failure there leaves the record
        // unwritten.
        if (keepsFileSections())
            card->writeFiles(*m_wallet);
        if (readCode == 0) {
            const uint32_t code = m_wallet->updateCard(static_cast<uint64_t>(id), *card, unlocked);
            if (code == kInvalidFile)
                throwNotAWallet();
            if (code)
                throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD);
        } else {
            const uint32_t code = m_wallet->addCard(*card, unlocked);
            if (code == kNoCardSpace)
                throw SyncException(IDS_SYNCEXCEPTION_OUTOFCARDSPACE);
            if (code == kInvalidFile)
                throwNotAWallet();
            if (code)
                throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTADDCARDRECORD);
        }
        changed = true;
    }
}

bool WalletFileView::deleteRemovedCards()
{
    // Ids are collected first and deleted after the listing has ended, so that the wallet does not
    // change under the running lister.
    std::vector<int64_t> removed;
    CardIndexLister lister([&](int64_t id, const DDCardRec&) {
        // m_cardIndex decides what remains: a card whose id is not in it goes, even if writeCards
        // has just written it.
        if (!m_cardIndex.count(id))
            removed.push_back(id);
    });
    // The listing checks ids and protected parts once more, so a card without an id or with a
    // plain part stops the commit here.
    listCards(*m_wallet, lister, *this, IDS_SYNCEXCEPTION_CANTENUMERATECARDS);
    bool any = false;
    for (const int64_t id : removed) {
        const uint32_t code = m_wallet->deleteCard(static_cast<uint64_t>(id), true, nullptr);
        // A shortcut may have gone with its card already.
        if (code && code != kNoSuchCard)
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD);
        any = true;
    }
    return any;
}

// The parent is compared too, so a category that was only moved counts as changed. Ids are left to
// categoryMapsEqual.
bool WalletFileView::categoriesEqual(const CategoryEntry& a, const CategoryEntry& b)
{
    const DBWallet::Category& x = a.category;
    const DBWallet::Category& y = b.category;
    return x.getName() == y.getName() && textsEqual(x.getCustomIconName(), y.getCustomIconName()) &&
           x.getDefaultTemplateName() == y.getDefaultTemplateName() && x.getIconNumber() == y.getIconNumber() &&
           x.getDefaultCardType() == y.getDefaultCardType() && a.parentId == b.parentId;
}

bool WalletFileView::categoryMapsEqual(const CategoryMap& a, const CategoryMap& b)
{
    if (a.size() != b.size())
        return false;
    // Walks both maps side by side, so they must iterate in the same key order. The size check
    // above spares the second iterator an end test.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->first != y->first || !categoriesEqual(x->second, y->second))
            return false;
    return true;
}

bool WalletFileView::writeCategories()
{
    CategoryMap stored;
    // A new wallet has nothing stored, so the comparison is against an empty map, and an empty
    // m_categories writes nothing.
    if (!m_created)
        readCategoryMap(stored);
    if (categoryMapsEqual(stored, m_categories))
        return false;

    DBWallet::CategoryList* tree = m_wallet->getCategoryTree();
    if (!tree)
        throw DBWalletSyncException(signedCode(m_wallet->loadCategories()), IDS_SYNCEXCEPTION_CANTWRITECATEGORYTABLE);
    // The pointers are copied first, as unlinking changes the list that the loop would be walking.
    std::vector<DBWallet::Category*> old;
    for (DBWallet::Category* category : *tree)
        old.push_back(category);
    for (DBWallet::Category* category : old) {
        tree->unlink(category);
        delete category;
    }
    auto make = [](int64_t id, const CategoryEntry& entry) {
        // 0 is the parent id of top-level entries, so children of a category with that id could
        // not be told from them.
        if (id == 0)
            throw SyncException(IDS_SYNCEXCEPTION_CATEGORYHASZEROID, entry.category.getName().c_str());
        auto* category = new DBWallet::Category;
        category->assignValues(entry.category);
        category->setId(static_cast<uint64_t>(id));
        return category;
    };
    // Rebuilds the tree level by level, so that a parent is there before its children whatever the
    // order of ids. With entry 3 below entry 5, the first loop appends 5, and 3 is added when 5
    // leaves the queue.
    std::deque<DBWallet::Category*> queue;
    for (const auto& [id, entry] : m_categories) {
        if (entry.parentId != 0)
            continue;
        DBWallet::Category* category = make(id, entry);
        tree->append(category);
        queue.push_back(category);
    }
    while (!queue.empty()) {
        DBWallet::Category* parent = queue.front();
        queue.pop_front();
        for (const auto& [id, entry] : m_categories) {
            if (entry.parentId != static_cast<int64_t>(parent->getId()))
                continue;
            DBWallet::Category* child = make(id, entry);
            parent->addChild(child);
            queue.push_back(child);
        }
    }
    const uint32_t code = m_wallet->saveCategories();
    if (code == kInvalidFile)
        throwNotAWallet();
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITECATEGORYTABLE);
    return true;
}

bool WalletFileView::removeUnusedFileSections()
{
    bool removed = false;
    if (const uint32_t code = m_wallet->RemoveUnusedFileSections(removed))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_ERRORREMOVINGUNUSEDFILESECTIONS);
    return removed;
}

void WalletFileView::commitAndCompact()
{
    if (const uint32_t code = m_wallet->commit())
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
    // Compaction comes after the commit, and having nothing to compact is no failure.
    const uint32_t compacted = m_wallet->compact();
    if (compacted != 0 && compacted != kNothingToCompact)
        throw DBWalletSyncException(signedCode(compacted), IDS_SYNCEXCEPTION_CANTCOMPACTWALLET);
}

// A password change, a re-encryption and a new creation stamp may come in one run; the first
// starts the transaction and the others share it until endHeldChanges.
void WalletFileView::holdChangesUntilClose()
{
    if (m_holdingChanges)
        return;
    if (const uint32_t code = m_wallet->beginTransaction(true))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
    m_holdingChanges = true;
}

uint32_t WalletFileView::endHeldChanges(bool keep)
{
    if (!m_holdingChanges)
        return 0;
    // Cleared before the engine is called, so that an end that fails is not tried again by the
    // close that follows.
    m_holdingChanges = false;
    return m_wallet->endTransaction(keep ? 0 : kDropChanges);
}

void WalletFileView::readCopyMarks()
{
    std::vector<uint8_t> bytes(CopyMarks::kMaxBytes);
    // A file without the section, or one that holds something else, has no marks.
    m_copyMarks = m_wallet->readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())) == 0
                      ? CopyMarks::fromBytes(bytes.data(), bytes.size())
                      : CopyMarks();
}

void WalletFileView::writeCopyMarks()
{
    // Worked out on a copy; m_copyMarks and m_nextWrite change only once the section is written,
    // so a failure leaves both as they were.
    const CopyMarks marks = m_copyMarks.after(m_nextWrite);
    const std::vector<uint8_t> bytes = marks.toBytes();
    if (const uint32_t code = m_wallet->writeSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEAPPDATA);
    m_copyMarks = marks;
    m_nextWrite = {};
}

void WalletFileView::closeWallet()
{
    if (const uint32_t code = m_wallet->close())
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCLOSEWALLET);
}

// Upgrades an older file in place. A probe finds its version first and looks for the password only
// if an upgrade is due. A missing file, or one the probe cannot open, is passed over without an
// error.
void WalletFileView::convertToCurrentVersion(const std::wstring& path)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!files->fileExists(path.c_str()))
        return;
    int32_t target = static_cast<int32_t>(DBWallet::getCurrentDatabaseVersion());
    // A conversion version can only lower the target: with a current version of 13, 12 gives 12,
    // while 0 leaves 13.
    if (m_conversionVersion && m_conversionVersion < target)
        target = m_conversionVersion;

    bool unlocked = false;
    int32_t version = 0;
    {
        DBWallet::Wallet probe(0, m_platform);
        // Lets the probe accept old files that a wallet with the target version as its minimum
        // could refuse.
        probe.setMinimumVersion(1);
        bool created = false;
        if (probe.openFile(path.c_str(), created, kOpenReadWriteFlags, 0) != 0)
            return;
        version = static_cast<int32_t>(probe.getDatabaseVersion());
        if (version < target)
            unlocked = unlockWallet(probe, nullptr);
        // Closed before the upgrader opens the same file.
        probe.close();
    }
    if (version >= target)
        return;
    const std::wstring display = getDisplayName();
    // Without a password the upgrader is not started, and this code leads to the same conversion
    // error as a failed upgrade.
    uint32_t code = unlocked ? 0 : 51;
    DBWallet::WalletUpgrader::CardNameList skipped;
    if (unlocked) {
        DBWallet::WalletUpgrader upgrader(m_platform, static_cast<uint32_t>(target));
        code = upgrader.open(path.c_str(), nullptr);
        // unlockWallet left the password that fitted the probe in m_password; an empty one is not
        // passed on.
        if (code == 0 && m_password.c_str()[0])
            code = upgrader.providePassword(m_password.c_str());
        if (code == 0)
            code = upgrader.upgrade(&skipped);
    }
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCONVERTREMOTEWALLET, display.c_str());
    if (!m_log)
        return;
    // Skipped cards do not make the upgrade fail; they are counted and named in the log instead.
    if (skipped.empty()) {
        m_log->logWalletUpgraded(display.c_str(), static_cast<uint32_t>(target));
        return;
    }
    m_log->logWalletUpgradedCardsSkipped(display.c_str(), skipped.count());
    for (const std::wstring& card : skipped)
        m_log->logCardWasSkipped(cardReference(card, true).c_str());
}

} // namespace Sync
