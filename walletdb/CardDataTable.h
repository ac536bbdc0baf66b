#pragma once
#include "walletdb/CardIdTwins.h"
#include "walletdb/RecordSetTable.h"

#include <unordered_map>
#include <vector>

namespace DBWallet {

class Cryptor;

// The record-set table of a card section. The settings record says how the section's words are
// stored: encrypted as a whole with the wallet's cryptor (flag 0x0002), complemented (0x0080,
// or 0x0100 for another card section) or plain. A save always stores them complemented and
// makes the flags say so. It keeps where each card id's record starts, so a card is found
// without walking the table. Cards the file stores under one id carry ids of their own in memory
// (CardIdTwins), written back as stored at every save until the repair keeps them.
class CardDataTable : public RecordSetTable {
public:
    using RecordSetTable::eraseAt;
    using RecordSetTable::RecordSetTable;

    // The word index of the first record with the id (the table must be loaded): 46 when there is
    // none, 50 when the table is broken before such a record.
    [[nodiscard]] uint32_t findCard(uint64_t id, int32_t& index);

    // Whether the table is known to hold no shortcut, without walking it: true only while the
    // index of a regular table is built (it counts the shortcuts as it follows every change).
    bool isKnownToHoldNoShortcut() const { return m_indexed && !m_irregular && m_shortcuts == 0; }
    // The same, building the index first when it is not built (one walk, which finding a card
    // takes anyway): deleting cards then need not look through every record for shortcuts to them.
    bool holdsNoShortcut()
    {
        if (!m_indexed)
            buildIndex();
        return isKnownToHoldNoShortcut();
    }

    [[nodiscard]] uint32_t append(const uint16_t* record) override;
    [[nodiscard]] uint32_t eraseAt(const uint16_t* record) override;
    [[nodiscard]] uint32_t replaceAtIndex(int32_t index, const uint16_t* record) override;
    int32_t takeOver(RecordSetBuffer& other) override;
    void adopt(std::unique_ptr<uint16_t[]> words, int32_t used, uint32_t capacity) override;
    void reset() override;

    // Not owned; needed only for a section encrypted as a whole.
    void setCryptor(Cryptor* cryptor) { m_cryptor = cryptor; }

    [[nodiscard]] uint32_t save() override;

    // What the file stores is now what the table holds.
    void transactionCommitted();
    // The ids the committed file stores more than once, with the ids their cards have in memory.
    std::vector<CardIdTwins::Group> repeatedIds() const { return m_twins.repeated(); }
    // The next save stores each later twin under the id it has in memory, for good once committed.
    void keepTwinIds();

protected:
    [[nodiscard]] uint32_t decodeAfterLoad() override;

private:
    // The words as read turned into records, as the settings record says they are stored.
    [[nodiscard]] uint32_t decodeWords();
    [[nodiscard]] uint32_t decrypt();
    // Records where every card starts, up to a broken length word.
    void buildIndex();
    void dropIndex() { m_indexed = false; }
    // Records that start after the index moved by delta words.
    void shiftIndex(int32_t index, int32_t delta);

    Cryptor* m_cryptor = nullptr;
    CardIdTwins m_twins;
    // Card id to its slot in m_positions; built at the first look-up after a load.
    std::unordered_map<uint64_t, uint32_t> m_index;
    // The word index of each slot's card, -1 once erased: an edit that moves the cards after it
    // shifts one flat array, not every node of the map.
    std::vector<int32_t> m_positions;
    bool m_indexed = false;
    // A repeated id or a broken length word: changes then rebuild the index.
    bool m_irregular = false;
    uint32_t m_indexError = 0;
    // The shortcut records among those indexed.
    int32_t m_shortcuts = 0;
};

} // namespace DBWallet
