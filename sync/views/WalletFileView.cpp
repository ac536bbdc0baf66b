/*
 * Presents a wallet file as one side of a sync: opened, read into memory, changed there and
 * written back on a committing close. The opener finds and unlocks the file, the reader fills the
 * category map, card index and settings, and the commit object writes what changed. Cards pass
 * through m_cardBuffer, while settings, key ring and password changes go to the engine at once and
 * set flags that close hands on to the commit. The calls go open, unlock, changes, close, and the
 * view can then be opened again. Whatever alters the stored records must first make the reader
 * forget its copies.
 */
#include "sync/views/WalletFileView.h"

#include "base/PlatformFactory.h"
#include "sync/contents/SettingsFields.h"
#include "sync/descent/StoredDigests.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/views/RemovableVolumes.h"
#include "sync/views/WalletFileErrors.h"
#include "walletcrypto/Cryptor.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace Sync {

// The opener is built before the path is set in the body; it keeps a reference to m_path, so it
// sees the value by the time a file is opened. A null path or location leaves that member empty.
WalletFileView::WalletFileView(TandrelSyncContext& context, const wchar_t* path, const wchar_t* locationPath)
    : WalletView(context), m_opener(*this, m_platform, m_path, m_password), m_reader(*this),
      m_commit(*this, m_path, m_reader)
{
    if (path)
        m_path = path;
    if (locationPath)
        m_locationPath = locationPath;
}

// A view destroyed while open loses its changes; one closed before has nothing left to do, as
// close returns at once.
WalletFileView::~WalletFileView()
{
    try {
        close(false);
    } catch (...) {
        // A view that cannot close cleanly still frees what it holds.
    }
}

bool WalletFileView::exists() { return m_platform->getFileSystem()->fileExists(m_path.c_str()); }

// An existing file is enough. Otherwise the parent folder must be there already, even though
// openOrCreate would make it.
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
        // m_open is set only at the end of openAndRead, so close() would do nothing after a
        // failure and the engine's wallet is closed directly.
        wallet().close();
        // A wallet just opened shows its cards' plain parts without a key: one that asks for the
        // key to list them has a damaged settings record.
        const int32_t code = exception.getDatabaseCode();
        if (!isDamageCode(code) && code != static_cast<int32_t>(DBWallet::DBW_PASSWORD_NOT_GIVEN))
            throw;
        throwDamaged(*this, static_cast<uint32_t>(code));
    } catch (...) {
        wallet().close();
        throw;
    }
}

// Fills the view's members from the file in an order that matters: the commit count before the
// copy marks, and all reading before the lock. m_open turns true last, so a view that failed
// halfway does not pass for an open one.
void WalletFileView::openAndRead(uint32_t mode)
{
    WalletView::open(mode);
    // A destination is not read below, so without this it would keep the content of the file
    // opened before.
    m_categories.clear();
    m_cardIndex.clear();
    // Nothing read by an earlier, failed open answers for this file.
    m_reader.forgetStoredRecords();
    DBWallet::Wallet& file = wallet();
    if (mode == kOpenReadWrite || mode == kOpenSource) {
        m_opener.openExisting(mode);
        m_commitCount = file.getCommitCount();
        m_reader.readCategoryMap(file, m_categories);
        m_reader.readCardIndex(file, m_cardIndex);
    } else {
        m_opener.openOrCreate(mode, wantsOpenOption());
        m_commitCount = file.getCommitCount();
        // A destination's content is replaced: it is not read.
        if (mode == kOpenOrCreate) {
            m_reader.readCardIndex(file, m_cardIndex);
            m_reader.readCategoryMap(file, m_categories);
        }
    }

    // Read in every mode, a destination too, because setSettings and the key changes build on the
    // file's own settings.
    m_reader.readSettings(file, m_settings, m_keyInfo);
    m_keyType = file.getEncryptionKeyType();
    // The same test as in usesKeyRing: the two key ids are asked for only when the wallet has that
    // key type.
    if (m_keyType == 2) {
        if (const uint32_t code = file.getKeyId(m_keyId))
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
        if (const uint32_t code = file.getPasswordKeyId(m_passwordKeyId))
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    }
    m_copyMarks = m_reader.readCopyMarks(file).readAt(m_commitCount);
    // Every open ends locked, so unlock must be called before anything that needs the card key.
    file.lock();
    m_open = true;
}

// Writes, closes the engine's wallet, puts a replacement in place and clears what belonged to this
// use. A second call returns false. If a step throws before m_open is cleared, the view still
// counts as open, and the destructor closes it again without commit.
bool WalletFileView::close(bool commit)
{
    if (!m_open)
        return false;
    DBWallet::Wallet& file = wallet();
    // A rebuilt file differs from the old one even if no card is written, so it counts as changed
    // from the start.
    bool changed = m_opener.wasRecreated();
    m_digests.clear();
    if (commit) {
        // The commit sees the view's buffers and flags together. Key ring, password and stamp
        // changes have already gone to the engine, so they are passed as one flag saying that
        // there is something to write.
        const FileChanges changes{.cards = m_cardBuffer,
                                  .index = m_cardIndex,
                                  .categories = m_categories,
                                  .rewriteCards = m_forceRewrite,
                                  .rewritten = m_rewrite,
                                  .created = m_opener.wasCreated(),
                                  .changedAlready = changed || m_keyRingChanged || m_passwordChanged || m_stampChanged};
        changed = m_commit.commit(file, changes, m_copyMarks, m_commitCount);
    }
    // Must come after the commit, to see the records as written, and before the copies are
    // forgotten and the wallet is closed, since it reads from both.
    if (m_keepDigests)
        m_digests = digestsAsStored();
    // What was written makes the records read at open stale.
    m_reader.forgetStoredRecords();
    m_commit.closeWallet(file);
    // Only now has the engine let go of the temporary file, so it can be renamed over the old one.
    if (commit)
        m_opener.putReplacementInPlace();
    // Without commit a replacement in the making is dropped and the old file stays.
    m_opener.dropReplacement();
    m_cardBuffer.clear();
    m_rewrite.clear();
    discardBackup(changed);
    m_open = false;
    // The view serves the wallet's next link in the run: what this use changed is written.
    m_forceRewrite = m_keyRingChanged = m_passwordChanged = m_stampChanged = false;
    // A file newly made at the path by an open that is not committed is removed, so no empty
    // wallet stays behind.
    if (!commit && m_opener.wasCreated())
        m_platform->getFileSystem()->deleteFile(m_path.c_str());
    return changed;
}

// Gives a digest for each card of the index, from the listed copy where that still holds and from
// the engine otherwise. A card that cannot be read is left out, not given a digest of 0.
std::map<int64_t, uint32_t> WalletFileView::digestsAsStored()
{
    std::map<int64_t, uint32_t> digests;
    for (const auto& [id, info] : m_cardIndex) {
        // A card this commit cannot have written is as read; the rest are read again (a buffered
        // card may hold the other side's record as stored there).
        const DBWallet::DDCardRec* listed = m_reader.listedRecord(id);
        if (listed && !m_cardBuffer.count(id) && !m_forceRewrite) {
            digests.emplace(id, StoredDigests::of(*listed));
            continue;
        }
        DBWallet::DDCardRec record;
        if (wallet().getCard(static_cast<uint64_t>(id), record) == 0)
            digests.emplace(id, StoredDigests::of(record));
    }
    return digests;
}

// A card that was never buffered answers false at once; for a buffered one the commit's own test
// decides.
bool WalletFileView::willWriteCard(int64_t id)
{
    const auto buffered = m_cardBuffer.find(id);
    return buffered != m_cardBuffer.end() && m_commit.willWrite(wallet(), id, *buffered->second, m_forceRewrite);
}

bool WalletFileView::isUnlocked() { return m_open && wallet().isUnlocked(); }

// Without a location path the display name is the path itself, and it is not repeated in brackets.
std::wstring WalletFileView::getMessageName()
{
    const std::wstring display = getDisplayName();
    return display == m_path ? display : display + L" (" + m_path + L")";
}

uint32_t WalletFileView::readStoredCard(int64_t id, DBWallet::DDCardRec& record)
{
    return m_reader.readStoredCard(wallet(), id, record);
}

// Reads a card from the file on first use and from the buffer afterwards, so later calls see the
// buffered state. If reading throws, nothing has been added to the buffer. Where cards need not
// exist, a missing one is buffered as an empty card.
void WalletFileView::getCard(int64_t id, BufferedCard& card)
{
    auto buffered = m_cardBuffer.find(id);
    if (buffered == m_cardBuffer.end())
        buffered = m_cardBuffer.emplace(id, m_reader.cardToBuffer(wallet(), id, cardsMustExist())).first;
    card.assignFrom(*buffered->second);
}

// Null means the caller has to take the longer way: the card is not in the index, its buffered
// form was changed, or the listed records are stale. The pointer belongs to the reader and lasts
// only until it forgets its records.
const DBWallet::DDCardRec* WalletFileView::unchangedStoredRecord(int64_t id)
{
    if (!m_cardIndex.count(id))
        return nullptr;
    if (const auto buffered = m_cardBuffer.find(id); buffered != m_cardBuffer.end() && !buffered->second->isAsStored())
        return nullptr;
    return m_reader.listedRecord(id);
}

// Takes the other side's settings field by field over a copy of this file's, so whatever is not
// named here stays as this wallet has it.
void WalletFileView::setSettings(const SettingsRecord& other)
{
    using namespace SettingsFields;
    // Compared before writeSettings replaces m_settings. Another encryption type or other key data
    // means that the stored cards no longer fit and all must be written anew.
    m_forceRewrite = get16(other, kEncryptionType) != get16(m_settings, kEncryptionType) ||
                     std::memcmp(other.data() + kKeyData, m_settings.data() + kKeyData, kKeyDataSize) != 0;
    SettingsRecord updated = m_settings;
    auto take = [&](size_t offset, size_t length) {
        std::memcpy(updated.data() + offset, other.data() + offset, length);
    };
    take(kWord4, 2);
    take(kFlags, kFlagsSize);
    // Follows the copy of the whole flags field and mends its first word, where certain bits stay
    // this wallet's own. Were the kept bit 4, with 1 on the other side and 6 here, the result
    // would be (1 without 4) plus (6 masked to 4), which is 5.
    set16(updated, kFlags,
          static_cast<uint16_t>((get16(other, kFlags) & ~kFlagKeptPerWallet) |
                                (get16(m_settings, kFlags) & kFlagKeptPerWallet)));
    // The key data is taken only between two files of version 12 or lower; a 13 on either side
    // leaves this file's own.
    if (get16(other, kVersion) <= 12 && get16(m_settings, kVersion) <= 12)
        take(kKeyData, kKeyDataSize);
    take(kWord76, 4);
    take(kEncryptionType, 2);
    take(kPasswordTime, 4);
    take(kPasswordData, kPasswordDataSize);
    take(kWord164, 2);
    writeSettings(updated);
}

void WalletFileView::writeSettings(const SettingsRecord& settings)
{
    const uint32_t code = wallet().setSettings(settings.data(), static_cast<uint32_t>(settings.size()));
    if (code == WalletFileCode::kInvalidFile)
        throwNotAWallet(*this);
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEAPPDATA);
    // Set only after the engine took the record, so after a failed write m_settings still shows
    // the old one.
    m_settings = settings;
}

// Changes only the view's map; the file gets the categories when close commits. A caller may pass
// the view's own map, which needs no copy.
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

bool WalletFileView::usesKeyRing() { return wallet().getEncryptionKeyType() == 2; }

KeyRing WalletFileView::getKeyRing()
{
    const uint16_t* words = nullptr;
    uint32_t count = 0;
    if (const uint32_t code = wallet().getKeyRing(words, count))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    // Copies the words out, so the result does not depend on the engine's memory; a count of 0
    // gives an empty ring.
    return KeyRing(words, words + count);
}

// Compares the key id before and after, because a new ring need not bring a new card key. If the
// id goes from 7 to 9 all cards are rewritten; if it stays 7 the cards can stay as they are.
void WalletFileView::replaceKeyRing(const KeyRing& ring)
{
    // An equal ring leaves every flag alone, so a sync with nothing new does not count as a
    // change.
    if (getKeyRing() == ring)
        return;
    uint64_t before = 0, after = 0;
    if (const uint32_t code = wallet().getKeyId(before))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    if (const uint32_t code = wallet().replaceKeyRing(ring.data(), static_cast<uint32_t>(ring.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEKEYRINGDATA);
    m_keyRingChanged = true;
    m_opener.takePasswordOfKeyRing();
    if (const uint32_t code = wallet().getKeyId(after))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADKEYRINGDATA);
    m_keyId = after;
    if (after != before)
        m_forceRewrite = true;
}

// Adds the other side's ring to this one, and with it the settings that describe its password: the
// time, the data and the no-password flag. The other flags stay this wallet's own.
void WalletFileView::mergeKeyRing(const KeyRing& ring, const SettingsRecord& otherSettings)
{
    using namespace SettingsFields;
    if (const uint32_t code = wallet().mergeKeyRing(ring.data(), static_cast<uint32_t>(ring.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEKEYRINGDATA);
    m_keyRingChanged = true;
    m_opener.takePasswordOfKeyRing();
    SettingsRecord updated = m_settings;
    std::memcpy(updated.data() + kPasswordTime, otherSettings.data() + kPasswordTime, 4);
    std::memcpy(updated.data() + kPasswordData, otherSettings.data() + kPasswordData, kPasswordDataSize);
    set16(updated, kFlags,
          static_cast<uint16_t>((get16(updated, kFlags) & ~kFlagNoPassword) |
                                (get16(otherSettings, kFlags) & kFlagNoPassword)));
    writeSettings(updated);
}

// The cryptor is asked for only on an open, unlocked wallet, and a missing one is reported the
// same way as a locked wallet.
void WalletFileView::getCardKey(CardKey& key)
{
    DBWallet::Cryptor* cryptor = m_open && wallet().isUnlocked() ? wallet().getCryptor() : nullptr;
    if (!cryptor)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    cryptor->getKey(key.key, &key.id);
    key.encryptionType = cryptor->getEncryptionType();
}

void WalletFileView::reencryptCards(const CardKey& key, uint64_t keyId)
{
    if (!m_open || !wallet().isUnlocked())
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    // Has to come before the first change it is meant to hold back.
    m_commit.holdChangesUntilClose(wallet());
    // The stored records change.
    m_reader.forgetStoredRecords();
    if (const uint32_t code = wallet().reencrypt(keyId, key.key, nullptr))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREENCRYPT);
    m_keyId = keyId;
    // Tells close that the file has changed even if no card in the buffer did.
    m_keyRingChanged = true;
}

void WalletFileView::changePassword(const wchar_t* newPassword, const SettingsRecord& otherSettings)
{
    using namespace SettingsFields;
    if (!m_open)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    // A locked wallet gets one try with the empty password, which fits one that has no password
    // yet. If that fails too, the change is refused.
    if (!wallet().isUnlocked() && wallet().providePassword(L"") != 0)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    m_commit.holdChangesUntilClose(wallet());
    SettingsRecord updated = m_settings;
    std::memcpy(updated.data() + kPasswordTime, otherSettings.data() + kPasswordTime, 4);
    std::memcpy(updated.data() + kPasswordData, otherSettings.data() + kPasswordData, kPasswordDataSize);
    // Written ahead of setPassword, so the engine already holds the other side's password time and
    // data when it changes the password.
    writeSettings(updated);
    // A new password may re-encrypt the stored records.
    m_reader.forgetStoredRecords();
    if (const uint32_t code = wallet().setPassword(newPassword ? newPassword : L""))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREENCRYPT);
    m_password.assign(newPassword);
    m_passwordChanged = true;
    // Setting the password may change the engine's settings record, so it is read back; otherwise
    // a later write from m_settings would undo that.
    m_settings.fill(0);
    if (const uint32_t code = wallet().getSettings(m_settings.data(), static_cast<uint32_t>(m_settings.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADAPPDATA);
}

// Equal stamps return before the open check, so the call does nothing even on a closed view. A
// different stamp is written into the settings, and m_stampChanged makes close report the file as
// changed.
void WalletFileView::takeCreationStamp(const SettingsRecord& otherSettings)
{
    using namespace SettingsFields;
    if (std::memcmp(otherSettings.data() + kCreationStamp, m_settings.data() + kCreationStamp, kCreationStampSize) == 0)
        return;
    if (!m_open)
        throw SyncException(IDS_SYNCEXCEPTION_WALLETNOTUNLOCKED);
    m_commit.holdChangesUntilClose(wallet());
    SettingsRecord updated = m_settings;
    std::memcpy(updated.data() + kCreationStamp, otherSettings.data() + kCreationStamp, kCreationStampSize);
    writeSettings(updated);
    m_stampChanged = true;
}

bool WalletFileView::unlock(PasswordList* candidates) { return m_opener.unlock(candidates, m_prompter); }

void WalletFileView::lock() { wallet().lock(); }

// The path is the caller's and need not be this view's own; the prompter and the log are the
// view's.
void WalletFileView::convertToCurrentVersion(const std::wstring& path)
{
    m_opener.convertToCurrentVersion(path, m_prompter, m_log);
}

// 0 stands for a view that is not open.
int32_t WalletFileView::getDatabaseVersion()
{
    return m_open ? static_cast<int32_t>(wallet().getDatabaseVersion()) : 0;
}

// m_open tells the opener not to replace the wallet object under a file in use.
int32_t WalletFileView::setTargetVersion(int32_t version) { return m_opener.setTargetVersion(version, m_open); }

void WalletFileView::setAllowedVersions(int32_t minimum, int32_t maximum)
{
    m_opener.setAllowedVersions(minimum, maximum, m_open);
}

std::wstring WalletFileView::getDisplayName()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    return formatDisplayName(files->fileNamePart(m_path.c_str()));
}

std::wstring WalletFileView::getLocationPath() { return m_locationPath.empty() ? m_path : m_locationPath; }

// Any failure to read counts as no such card, not only a missing one.
bool WalletFileView::cardExists(int64_t id)
{
    DBWallet::DDCardRec record;
    return readStoredCard(id, record) == 0;
}

// Without a location path the full path is shown. Otherwise the file name, cut after its wallet
// ending, is set into a text together with the location.
std::wstring WalletFileView::formatDisplayName(const std::wstring& fileName) const
{
    if (m_locationPath.empty())
        return m_path;
    // Only A to Z are lowered, one character for one, so positions found in this copy hold for the
    // real name too.
    std::wstring lower = fileName;
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    // Cut what follows the last ".wlt" or ".lastsync" segment.
    std::wstring name = fileName;
    size_t keep = std::wstring::npos;
    for (const wchar_t* segment : {L".wlt", L".lastsync"}) {
        const std::wstring text = segment;
        for (size_t at = lower.find(text); at != std::wstring::npos && at > 0; at = lower.find(text, at + 1)) {
            // A segment counts only when the name ends there or a dot follows. In
            // "Home.wlt.lastsync.tmp" the first ends at 8 and the second at 17, so 17 is kept and
            // the name becomes "Home.wlt.lastsync". In "Home.wltx" an x follows at 8, and nothing
            // is cut.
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
    // The namespace must be spelled out, or the name would find this method and call it again
    // without end.
    Sync::setRemovableMediaRoots(std::move(roots));
}

// A wallet on a removable volume that is not plugged in is retried next run rather than dropped.
bool WalletFileView::isOnMissingVolume() { return Sync::isOnMissingVolume(*m_platform->getFileSystem(), m_path); }

} // namespace Sync
