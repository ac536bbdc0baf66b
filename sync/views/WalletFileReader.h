#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyMarks.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace DBWallet {
class DDCardRec;
class Wallet;
} // namespace DBWallet

namespace Sync {

class WalletView;

// What a sync reads of a wallet file: up front its categories, card index, settings, key info and
// copy marks, then the cards it buffers. The records listed with the card index answer for the
// stored cards while they are current: the engine finds a card by id with a walk over all
// records, which a merge of thousands of cards cannot afford per card.
class WalletFileReader {
public:
    // The side names the wallet in the errors.
    explicit WalletFileReader(WalletView& side);
    ~WalletFileReader();

    void readCategoryMap(DBWallet::Wallet& wallet, CategoryMap& map);
    // The cards sync may work on, keeping their records. Refuses as damaged a file that stores one
    // id for two cards.
    void readCardIndex(DBWallet::Wallet& wallet, CardIndex& index);
    void readSettings(DBWallet::Wallet& wallet, SettingsRecord& settings, KeyInfo& keyInfo);
    // A file without the section, or one that holds something else, has no marks.
    CopyMarks readCopyMarks(DBWallet::Wallet& wallet);

    // The stored record of a card (46 when there is none).
    uint32_t readStoredCard(DBWallet::Wallet& wallet, int64_t id, DBWallet::DDCardRec& record);
    // The card to buffer: as stored, or an empty card when there is none and none need be (else
    // the read's error is thrown).
    std::unique_ptr<BufferedCard> cardToBuffer(DBWallet::Wallet& wallet, int64_t id, bool mustExist);
    // What was written, re-encrypted or closed makes the records listed with the index stale.
    void forgetStoredRecords();
    // The cards listed at open that the index no longer holds, while the records listed then are
    // current (writes since change records, never which ids the file holds); none once they are
    // stale, and the file must be listed again.
    std::optional<CardIds> listedCardsNotIn(const CardIndex& index) const;
    // The record of a card listed at open, while current; null otherwise.
    const DBWallet::DDCardRec* listedRecord(int64_t id) const;

private:
    WalletView& m_side;
    std::map<int64_t, std::unique_ptr<DBWallet::DDCardRec>> m_storedRecords;
    bool m_recordsRead = false;
};

} // namespace Sync
