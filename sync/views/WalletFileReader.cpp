/*
 * Reads a wallet file's contents into the view's own structures and turns the engine's codes into
 * the sync's exceptions. Listing the cards also copies each record into m_storedRecords, and later
 * reads are answered from those copies. m_recordsRead guards them: it is true only when every
 * listed card was copied, and forgetStoredRecords clears it once the file may differ. While it is
 * false, reads of single cards go to the engine, and the methods that deal only in listed records
 * answer with nothing. The wallet is passed to each call that needs it and never kept.
 */
#include "sync/views/WalletFileReader.h"

#include "base/UnicodeConversions.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/views/SyncableCards.h"
#include "sync/views/WalletFileErrors.h"
#include "sync/views/WalletView.h"
#include "walletdb/Wallet.h"

#include <cstring>
#include <deque>
#include <utility>

namespace Sync {

using DBWallet::DDCardRec;

namespace {

// Cards a file stores under one id are told apart only while the wallet is open, by ids the file
// does not hold: a merge would pair them with the wrong cards of the other copies. The user's file
// check gives them ids of their own.
void refuseSharedCardIds(DBWallet::Wallet& wallet, WalletView& side, const CardIndex& index)
{
    // If the engine cannot list repeated ids, nothing is refused: this check only adds a reason to
    // stop.
    DBWallet::RepeatedCardIdList repeated;
    if (wallet.listRepeatedCardIds(repeated) != 0 || repeated.empty())
        return;
    // An id that the index does not hold is still reported, with an empty name.
    const auto reference = [&](uint64_t id) {
        const auto card = index.find(static_cast<int64_t>(id));
        return cardReference(card == index.end() ? std::wstring() : card->second.name);
    };
    // Only the first repeated id is reported, by two of its cards; a repeated id has at least two,
    // which the indexes below rely on.
    const std::vector<uint64_t>& cards = repeated.front().cardIds;
    const std::wstring found = formatText(resourceText(IDS_SYNCFAULT_SHAREDCARDID).c_str(), reference(cards[0]).c_str(),
                                          reference(cards[1]).c_str());
    throw SyncException(IDS_SYNCEXCEPTION_DAMAGEDWALLET, side.getMessageName().c_str(), found.c_str(),
                        resourceText(IDS_SYNCADVICE_SHAREDCARDID).c_str());
}

} // namespace

WalletFileReader::WalletFileReader(WalletView& side) : m_side(side) {}

// Defined here because the header only forward-declares DDCardRec, which the map's unique_ptr must
// know in full to delete.
WalletFileReader::~WalletFileReader() = default;

// Flattens the engine's tree into a map by id, level by level, with each entry naming its parent.
// A root 7 with a child 9 gives 7 with parent 0 and 9 with parent 7.
void WalletFileReader::readCategoryMap(DBWallet::Wallet& wallet, CategoryMap& map)
{
    map.clear();
    const uint32_t code = wallet.loadCategories();
    if (code == WalletFileCode::kInvalidFile)
        throwNotAWallet(m_side);
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADCATEGORYTABLE);
    const DBWallet::CategoryList* tree = wallet.getCategoryTree();
    // No tree means no categories, and the map stays empty without an error.
    if (!tree)
        return;
    std::deque<std::pair<const DBWallet::Category*, int64_t>> work;
    for (const DBWallet::Category* category : *tree)
        work.emplace_back(category, 0);
    while (!work.empty()) {
        // Copied out, not bound by reference, because pop_front destroys the front element.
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

// Fills the index and the record copies in one pass. Whatever an earlier listing kept is dropped
// first, so the two describe the same file.
void WalletFileReader::readCardIndex(DBWallet::Wallet& wallet, CardIndex& index)
{
    index.clear();
    forgetStoredRecords();
    listSyncableCards(wallet, m_side, IDS_SYNCEXCEPTION_CANTENUMERATEDATARECORDS,
                      [&](int64_t id, const DDCardRec& card) {
                          auto record = std::make_unique<DDCardRec>();
                          // A record that cannot be copied still gets its index entry, so the card
                          // is not lost; the count below notices the gap.
                          if (record->DupRecord(card.GetRecord()) == 0)
                              m_storedRecords[id] = std::move(record);
                          const uint16_t* name = card.GetFieldPtr(DDCardRec::NAME);
                          index[id] = CardInfo{static_cast<int64_t>(card.LongLongFieldValue(DDCardRec::PARENT_ID)),
                                               static_cast<int64_t>(card.GetShortcutSourceId()),
                                               name ? utf16ToWString(reinterpret_cast<const char16_t*>(name)) : L""};
                      });
    // One missing copy turns all of them off: with 500 cards listed and 499 copied, single reads
    // go to the engine, since a gap would look like a card that does not exist.
    m_recordsRead = m_storedRecords.size() == index.size();
    // Comes last because the message looks up the cards' names in the finished index.
    refuseSharedCardIds(wallet, m_side, index);
}

void WalletFileReader::readSettings(DBWallet::Wallet& wallet, SettingsRecord& settings, KeyInfo& keyInfo)
{
    settings.fill(0);
    uint32_t code = wallet.getSettings(settings.data(), static_cast<uint32_t>(settings.size()));
    DBWallet::WalletDatabase::KeyIdentity identity;
    // Skipped when the settings failed, so the one check below reports whichever read went wrong
    // first.
    if (code == 0)
        code = wallet.getKeyInfo(identity);
    if (code == WalletFileCode::kInvalidFile)
        throwNotAWallet(m_side);
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTREADAPPDATA);
    // The identity may be shorter than the buffer, so the rest is zeroed to keep two key infos
    // comparable byte by byte.
    keyInfo.fill(0);
    static_assert(sizeof identity <= kKeyInfoSize);
    std::memcpy(keyInfo.data(), &identity, sizeof identity);
}

// No failure is thrown: a section that cannot be read gives empty marks. The buffer starts zeroed
// and is parsed at its full size, so bytes the engine did not fill are 0.
CopyMarks WalletFileReader::readCopyMarks(DBWallet::Wallet& wallet)
{
    std::vector<uint8_t> bytes(CopyMarks::kMaxBytes);
    return wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())) == 0
               ? CopyMarks::fromBytes(bytes.data(), bytes.size())
               : CopyMarks();
}

// While the copies are current they alone decide, and an id not among them gets the engine's own
// code for a missing card, so callers need not know where the answer came from. The caller
// receives a copy and cannot alter the kept record.
uint32_t WalletFileReader::readStoredCard(DBWallet::Wallet& wallet, int64_t id, DDCardRec& record)
{
    if (!m_recordsRead)
        return wallet.getCard(static_cast<uint64_t>(id), record);
    const auto stored = m_storedRecords.find(id);
    if (stored == m_storedRecords.end())
        return WalletFileCode::kNoSuchCard;
    return record.DupRecord(stored->second->GetRecord());
}

std::unique_ptr<BufferedCard> WalletFileReader::cardToBuffer(DBWallet::Wallet& wallet, int64_t id, bool mustExist)
{
    DDCardRec record;
    const uint32_t code = readStoredCard(wallet, id, record);
    // A missing card passes only when the caller allows it; every other code is thrown. The
    // message takes the 64-bit id as two halves, high first: 4294967298 is shown as 1 and 2.
    if (code && (code != WalletFileCode::kNoSuchCard || mustExist))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTGETCARDRECORD, unsigned(uint64_t(id) >> 32),
                                    unsigned(uint64_t(id) & 0xFFFFFFFFu));
    if (code)
        return std::make_unique<BufferedCard>();
    auto card = std::make_unique<BufferedCard>(&wallet, record, m_side.filesToCarry(), m_side.isLastSyncCopy());
    // The card equals the file's record at this point. The view later asks for this mark to tell
    // an untouched card from a changed one.
    card->markAsStored();
    return card;
}

// An empty list says that no listed card has gone; no list at all says that the copies are stale
// and cannot tell. With records 1, 2 and 3 and an index of 1 and 3, the result is 2.
std::optional<CardIds> WalletFileReader::listedCardsNotIn(const CardIndex& index) const
{
    if (!m_recordsRead)
        return std::nullopt;
    CardIds missing;
    for (const auto& [id, record] : m_storedRecords)
        if (!index.count(id))
            missing.push_back(id);
    return missing;
}

// The pointer belongs to m_storedRecords and dies with the next forgetStoredRecords or
// readCardIndex, so it must not be kept across a write or a close.
const DDCardRec* WalletFileReader::listedRecord(int64_t id) const
{
    if (!m_recordsRead)
        return nullptr;
    const auto stored = m_storedRecords.find(id);
    return stored == m_storedRecords.end() ? nullptr : stored->second.get();
}

// The flag goes with the records: an empty map still marked as read would make every card look
// missing.
void WalletFileReader::forgetStoredRecords()
{
    m_storedRecords.clear();
    m_recordsRead = false;
}

} // namespace Sync
