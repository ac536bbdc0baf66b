/*
 * Keeps the state two wallets agreed on at their last sync: a wallet file of stripped cards, two
 * commit counts in its settings section, and the remote's identity in a text file beside it.
 * Opening upgrades an old file, or deletes one that is damaged or cannot be converted, and then
 * opens again. New counts and a recorded identity are provisional: close() makes the counts the
 * saved ones or takes them back, and finish() writes the identity once the base class has
 * finished.
 */
#include "sync/LastSyncView.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "sync/Log.h"
#include "sync/SettingsFields.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"
#include "sync/SyncTexts.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/Wallet.h"

#include <fstream>
#include <iterator>

namespace Sync {

namespace {

// The first two are codes of wallet calls that are taken here as plain absence; the other two are
// what finishUpgrade answers with when it refuses a source.
constexpr uint32_t kNoSection = 61;
constexpr uint32_t kLastSyncNoSuchCard = 46;
constexpr uint32_t kLastSyncNewerFile = 41;
constexpr uint32_t kConversion = 53;
// Files older than this cannot carry a counts section over.
constexpr uint16_t kFirstUpgradableVersion = 7;

// Written byte by byte, so the section is the same whatever the machine's byte order: a count of
// 258 becomes 2, 1, 0, 0.
void toBytes(const uint32_t counts[2], uint8_t bytes[LastSyncView::kCountsSize])
{
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(counts[i] >> (8 * b));
}

void fromBytes(const uint8_t bytes[LastSyncView::kCountsSize], uint32_t counts[2])
{
    for (int i = 0; i < 2; ++i) {
        counts[i] = 0;
        for (int b = 0; b < 4; ++b)
            counts[i] |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    }
}

} // namespace

// The message is built from the parameters, as the base class is constructed before m_path and
// m_cause.
RecordNotSaved::RecordNotSaved(const std::wstring& path, const std::wstring& cause)
    : SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, path.c_str(), cause.c_str()), m_path(path), m_cause(cause)
{}

LastSyncView::LastSyncView(TandrelSyncContext& context, const wchar_t* path, bool keepsSections)
    : RollbackCopyView(context, path), m_keepsSections(keepsSections)
{}

void LastSyncView::open(uint32_t mode)
{
    // Set before opening, since getCard and getCardIfPresent go by it to decide whether the file's
    // own cards may be seen.
    m_rewriting = mode == kOpenDestination;
    try {
        RollbackCopyView::open(mode);
        return;
    } catch (const SyncException& exception) {
        if (exception.isKey(IDS_SYNCEXCEPTION_DAMAGEDWALLET) || exception.isKey(IDS_SYNCEXCEPTION_INVALIDWALLETFILE))
            // A damaged copy is no base to merge against; without one nothing counts as deleted.
            startAnew(exception, 0, true);
        else if (exception.isKey(IDS_SYNCEXCEPTION_OLD_WALLET))
            upgrade();
        else
            throw;
    }
    // The one retry, after an upgrade or a deletion. It stands outside the try, so a second
    // failure goes to the caller.
    RollbackCopyView::open(mode);
}

void LastSyncView::upgrade()
{
    uint32_t code = 0;
    {
        // A target version of 0 means the database's current version.
        const uint32_t target =
            targetVersion() ? static_cast<uint32_t>(targetVersion()) : DBWallet::getCurrentDatabaseVersion();
        LastSyncWalletUpgrader upgrader(m_platform, target);
        code = upgrader.open(m_path.c_str(), nullptr);
        if (code == 0)
            code = upgrader.upgrade(nullptr);
    }
    // An outdated copy never stops a sync: it is started anew.
    if (code)
        startAnew(DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTCONVERTWALLET), code, false);
}

void LastSyncView::startAnew(const SyncException& cause, uint32_t code, bool asWarning)
{
    // A file that cannot be deleted would only be met again by the second open, so the sync stops
    // here, and the cause is not logged.
    if (!m_platform->getFileSystem()->deleteFile(m_path.c_str()))
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTCONVERTWALLET);
    if (m_log && asWarning)
        m_log->logExceptionAsWarning(cause);
    else if (m_log)
        m_log->logException(cause);
}

bool LastSyncView::close(bool commit)
{
    // Done before the base class closes, so that the identity is forgotten even when that close
    // throws.
    if (!commit)
        m_newRemote.reset();
    const bool changed = RollbackCopyView::close(commit);
    // With saved counts 5 and 7 and new ones 6 and 8, a commit makes 6 and 8 the saved ones, and a
    // rollback sets the new ones back to 5 and 7. Either way the two pairs are equal afterwards.
    for (int i = 0; i < 2; ++i) {
        if (commit)
            m_savedCounts[i] = m_newCounts[i];
        else
            m_newCounts[i] = m_savedCounts[i];
    }
    return changed;
}

void LastSyncView::addCard(const BufferedCard& card)
{
    const int64_t id = card.getCardId();
    // Made from the card as given, before its copy loses the encrypted part.
    m_cardIndex[id] = card.makeCardInfo();
    auto copy = std::make_unique<BufferedCard>(card, keepsFileSections(), isLastSyncCopy());
    // The base keeps only the plain part; the delimiter says the rest is encrypted.
    if (const uint32_t code = copy->StripEncryptedPart())
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"StripEncryptedPart");
    if (const uint32_t code = copy->PutShortField(DBWallet::DDCardRec::DELIMITER, DBWallet::DDRecord::DELIMITER_OPAQUE))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"PutShortField");
    // Reached only when both steps above succeeded, so no card is buffered with its encrypted
    // part; an earlier version under the same id is replaced.
    m_cardBuffer[id] = std::move(copy);
}

bool LastSyncView::saveSyncState()
{
    // False tells the caller that nothing was written.
    if (m_newCounts[0] == m_savedCounts[0] && m_newCounts[1] == m_savedCounts[1])
        return false;
    uint8_t bytes[kCountsSize];
    toBytes(m_newCounts, bytes);
    // Counts that cannot be kept would make the next sync misjudge which side is older.
    if (const uint32_t code = wallet().writeSettingsSection(bytes, kCountsSize))
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTWRITEAPPDATA);
    // m_savedCounts is left alone here: close still needs the old counts to go back to them
    // without a commit.
    return true;
}

void LastSyncView::finish()
{
    // First, so that a failure here leaves the old identity record untouched beside the copy.
    RollbackCopyView::finish();
    if (!m_newRemote || m_path.empty())
        return;
    const std::string text = m_newRemote->toText();
    ReplacementFile file(identityPath().c_str());
    // The old record is replaced only after the whole new text was written.
    const bool written = file.write(text.data(), text.size()) && file.replaceTarget();
    // Dropped before the throw too, so that another finish does not write it again.
    m_newRemote.reset();
    if (!written)
        throw RecordNotSaved(identityPath(), platformErrorText(file.lastError()));
}

std::optional<RemoteIdentity> LastSyncView::recordedRemote()
{
    if (m_path.empty())
        return std::nullopt;
    std::string path;
    if (!wideToPath(identityPath().c_str(), path))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    try {
        // A file that is not there reads as empty text, which is left to fromText to judge.
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // A record that cannot be read (a folder in its place, a read error) is no record.
        return std::nullopt;
    }
    return RemoteIdentity::fromText(text);
}

void LastSyncView::getCard(int64_t id, BufferedCard& card)
{
    if (m_rewriting && !hasBufferedCard(id)) {
        card.assignFrom(BufferedCard());
        return;
    }
    RollbackCopyView::getCard(id, card);
}

void LastSyncView::getCardIfPresent(int64_t id, BufferedCard& card)
{
    // The file must not be read while rewriting, or a card of the last sync would pass for one
    // this use added.
    if (m_rewriting) {
        getCard(id, card);
        return;
    }
    DBWallet::DDCardRec record;
    const uint32_t code = readStoredCard(id, record);
    // Only "no such card" may count as absence; any other failure taken that way would make the
    // merge believe the base never had the card. The message takes the id in two halves:
    // 0x100000002 gives 1 and 2.
    if (code && code != kLastSyncNoSuchCard)
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTGETCARDRECORD,
                                    unsigned(uint64_t(id) >> 32), unsigned(uint64_t(id) & 0xFFFFFFFFu));
    if (code) {
        card.assignFrom(BufferedCard());
        return;
    }
    card.assignFrom(BufferedCard(&wallet(), record, keepsFileSections(), isLastSyncCopy()));
}

void LastSyncView::loadCounts()
{
    // Once read, the section is not read again, which would overwrite counts set since.
    if (m_loaded)
        return;
    uint8_t bytes[kCountsSize] = {};
    // A copy without the section (61), or one that cannot be read now, is read again next time.
    if (wallet().readSettingsSection(bytes, kCountsSize) != 0)
        return;
    // Both pairs start equal, so saveSyncState has nothing to write until a count changes.
    fromBytes(bytes, m_newCounts);
    m_savedCounts[0] = m_newCounts[0];
    m_savedCounts[1] = m_newCounts[1];
    m_loaded = true;
}

void LastSyncView::getCommitCounts(uint32_t& local, uint32_t& remote)
{
    loadCounts();
    local = m_newCounts[0];
    remote = m_newCounts[1];
}

void LastSyncView::setCommitCounts(uint32_t local, uint32_t remote)
{
    m_newCounts[0] = local;
    m_newCounts[1] = remote;
    // The section is written at once, but the counts become the saved ones only when close
    // commits.
    saveSyncState();
}

LastSyncWalletUpgrader::LastSyncWalletUpgrader(cpplib::PlatformFactory* platform, uint32_t targetVersion)
    : WalletUpgrader(platform, targetVersion), m_targetVersion(targetVersion)
{}

// The counts section travels to the new file.
uint32_t LastSyncWalletUpgrader::finishUpgrade()
{
    SettingsRecord settings{};
    if (const uint32_t code = source().getSettings(settings.data(), static_cast<uint32_t>(settings.size())))
        return code;
    // A source of version 6 is refused with 41. With a target of 9, a source of 8 goes on, while
    // one of 9 or 10 is refused with 53.
    const uint16_t version = SettingsFields::get16(settings, SettingsFields::kVersion);
    if (version < kFirstUpgradableVersion)
        return kLastSyncNewerFile;
    if (m_targetVersion <= version)
        return kConversion;
    uint8_t counts[LastSyncView::kCountsSize] = {};
    const uint32_t code = source().readSettingsSection(counts, LastSyncView::kCountsSize);
    // A source without counts is still a good upgrade; the new file just gets no section.
    if (code == kNoSection)
        return 0;
    if (code)
        return code;
    return target().writeSettingsSection(counts, LastSyncView::kCountsSize);
}

} // namespace Sync
