#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace DBWallet {

// Cards that a damaged file, or one made by another program, stores under one id: twins. While
// the card table is in memory every later twin carries an id of its own (its session id, derived
// from the stored id and the twin's place among its twins), so that each card is found, changed
// and deleted by itself. Saving writes the stored id back, so the file keeps what it held until
// the repair stores the session ids for good.
//
// Which record gets which session id follows the order of the twins in the table: after a rollback
// reloads the table, the records of an id take the session ids they had at the last commit, in the
// same order (appends go to the end, erasing keeps the order of the rest).
class CardIdTwins {
public:
    // The cards of one stored id: the id each has in memory, in table order.
    struct Group {
        uint64_t storedId = 0;
        std::vector<uint64_t> cardIds;
    };

    // After a load: each later twin among the records takes its session id.
    void giveSessionIds(uint16_t* words, int32_t used);
    // Before a save: the stored id in place of each session id (but those being kept); answers
    // what to put back after the save.
    struct Replaced {
        int32_t position;
        uint64_t sessionId;
    };
    std::vector<Replaced> storeIds(uint16_t* words, int32_t used) const;
    static void restoreSessionIds(uint16_t* words, const std::vector<Replaced>& replaced);

    // The table in memory is now the one the file holds.
    void committed(const uint16_t* words, int32_t used);
    // The file went back to its last commit: the repair under way did not happen.
    void rolledBack() { m_keeping.clear(); }

    // The ids the committed file stores more than once, in the order of the ids.
    std::vector<Group> repeated() const;
    // From the next save on, all twins of each repeated id but one are stored under their session
    // ids; at the commit those become the cards' ids for good.
    void keepSessionIds();

private:
    // An id for the twin no card of the table and no other twin has.
    uint64_t newSessionId(uint64_t storedId, size_t occurrence, std::set<uint64_t>& taken);

    // Session id to the id the file stores for that card.
    std::unordered_map<uint64_t, uint64_t> m_storedIdOf;
    // For each stored id with twins: the ids its records had in memory at the last commit, in
    // table order.
    std::unordered_map<uint64_t, std::vector<uint64_t>> m_committedOrder;
    // Session ids a repair stores as they are.
    std::set<uint64_t> m_keeping;
};

// Ids the file stores for more than one card, each with the ids its cards are reached by while the
// wallet is open (the first keeps the stored id).
using RepeatedCardIdList = std::vector<CardIdTwins::Group>;

} // namespace DBWallet
