/*
 * Gives records that share a stored id separate ids in memory, and swaps the stored ids back in
 * around a save. One map leads from session id to stored id; another remembers, for each stored
 * id, the ids its records had at the last commit, so a reload hands them out again in table order.
 * A repair marks session ids as kept: storeIds then leaves them alone, and committed makes them
 * ordinary ids by forgetting their mapping.
 */
#include "walletdb/CardIdTwins.h"

#include "walletdb/DDCardRec.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace DBWallet {

namespace {

constexpr uint32_t kIdWords = 4;

// Calls the visitor with the word index of each record's card id value, up to a broken length
// word; records without an id are passed over.
void forEachIdField(const uint16_t* words, int32_t used, const std::function<void(int32_t position)>& visit)
{
    DDCardRec view;
    for (int32_t at = 0; at < used;) {
        const uint16_t length = words[at];
        // A length of 0 would never advance the walk, and one past the end would read beyond the
        // words.
        if (length == 0 || length > used - at)
            return;
        view.AttachRecord(words + at);
        const uint32_t field = view.FindField(DDCardRec::CARD_ID);
        // The field is a word offset from the record's start, 0 when absent; all four id words
        // must fit within the record.
        if (field != 0 && field + kIdWords <= length)
            visit(at + int32_t(field));
        at += length;
    }
}

uint64_t idAt(const uint16_t* words, int32_t position)
{
    uint64_t id = 0;
    // The lowest word is stored first: the words 1, 0, 0, 2 read as 0x0002000000000001.
    for (int i = kIdWords - 1; i >= 0; --i)
        id = (id << 16) | words[position + i];
    return id;
}

void putId(uint16_t* words, int32_t position, uint64_t id)
{
    for (uint32_t i = 0; i < kIdWords; ++i)
        words[position + int32_t(i)] = uint16_t(id >> (16 * i));
}

// The same for a twin in every session and every copy of the file, so that copies repaired apart
// give it the same id; the stored id's upper half (the time a new id carries) is kept.
uint64_t derivedId(uint64_t storedId, size_t occurrence, uint64_t attempt)
{
    uint64_t mixed = storedId ^ (uint64_t(occurrence) * 0x9E3779B97F4A7C15ull) ^ (attempt * 0xC2B2AE3D27D4EB4Full);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    return (storedId & 0xFFFFFFFF00000000ull) | (mixed & 0xFFFFFFFFull);
}

} // namespace

uint64_t CardIdTwins::newSessionId(uint64_t storedId, size_t occurrence, std::set<uint64_t>& taken)
{
    // Attempts run 0, 1, 2 and so on until an id is free, so the same table leads to the same ids.
    // Besides ids in use, 0, all ones and the stored id itself are refused.
    for (uint64_t attempt = 0;; ++attempt) {
        const uint64_t id = derivedId(storedId, occurrence, attempt);
        if (id == 0 || id == ~uint64_t(0) || id == storedId || taken.count(id) || m_storedIdOf.count(id))
            continue;
        taken.insert(id);
        m_storedIdOf[id] = storedId;
        return id;
    }
}

void CardIdTwins::giveSessionIds(uint16_t* words, int32_t used)
{
    std::unordered_map<uint64_t, size_t> records;
    bool repeats = false;
    forEachIdField(words, used, [&](int32_t position) { repeats |= ++records[idAt(words, position)] > 1; });
    // A remembered order matters even without repeats: if only a later twin is left in memory, a
    // reload must still treat the table by that order.
    if (!repeats && m_committedOrder.empty())
        return;
    // Every id in the table is reserved before the first new one is made, or a new id could equal
    // that of a record further on.
    std::set<uint64_t> taken;
    for (const auto& [id, count] : records)
        taken.insert(id);
    std::unordered_map<uint64_t, size_t> seen;
    forEachIdField(words, used, [&](int32_t position) {
        const uint64_t stored = idAt(words, position);
        const size_t occurrence = seen[stored]++;
        auto order = m_committedOrder.find(stored);
        if (order == m_committedOrder.end()) {
            if (occurrence == 0)
                return;
            // The first record keeps the stored id: shortcuts and other copies of the wallet name it.
            order = m_committedOrder.emplace(stored, std::vector<uint64_t>{stored}).first;
        }
        std::vector<uint64_t>& ids = order->second;
        // For three records of id A the list grows from {A} to {A, s1} and {A, s1, s2}. After a
        // reload the list is already there, and each record takes the entry of its place.
        if (occurrence >= ids.size())
            ids.push_back(newSessionId(stored, occurrence, taken));
        putId(words, position, ids[occurrence]);
    });
}

std::vector<CardIdTwins::Replaced> CardIdTwins::storeIds(uint16_t* words, int32_t used) const
{
    std::vector<Replaced> replaced;
    if (m_storedIdOf.empty())
        return replaced;
    forEachIdField(words, used, [&](int32_t position) {
        const uint64_t id = idAt(words, position);
        const auto stored = m_storedIdOf.find(id);
        // Ordinary ids have no mapping, and ids being kept go to the file as they are.
        if (stored == m_storedIdOf.end() || m_keeping.count(id))
            return;
        putId(words, position, stored->second);
        replaced.push_back({position, id});
    });
    return replaced;
}

void CardIdTwins::restoreSessionIds(uint16_t* words, const std::vector<Replaced>& replaced)
{
    for (const Replaced& each : replaced)
        putId(words, each.position, each.sessionId);
}

void CardIdTwins::committed(const uint16_t* words, int32_t used)
{
    // The file now holds these ids themselves, so they no longer stand for another.
    for (uint64_t kept : m_keeping)
        m_storedIdOf.erase(kept);
    m_keeping.clear();
    m_committedOrder.clear();
    if (m_storedIdOf.empty())
        return;
    std::unordered_set<uint64_t> storedIds;
    for (const auto& [session, stored] : m_storedIdOf)
        storedIds.insert(stored);
    // The order is rebuilt from the table, so twins erased since the last commit drop out and the
    // remaining ones move up.
    forEachIdField(words, used, [&](int32_t position) {
        const uint64_t id = idAt(words, position);
        const auto stored = m_storedIdOf.find(id);
        const uint64_t storedId = stored == m_storedIdOf.end() ? id : stored->second;
        if (storedIds.count(storedId))
            m_committedOrder[storedId].push_back(id);
    });
}

std::vector<CardIdTwins::Group> CardIdTwins::repeated() const
{
    std::vector<Group> groups;
    for (const auto& [stored, ids] : m_committedOrder)
        if (ids.size() > 1)
            groups.push_back({stored, ids});
    // The map has no fixed order, so sorting makes the answer repeatable.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.storedId < b.storedId; });
    return groups;
}

void CardIdTwins::keepSessionIds()
{
    // One record of each id goes on storing it: the one that carries it in memory, else the first.
    for (const Group& group : repeated()) {
        const bool carried =
            std::find(group.cardIds.begin(), group.cardIds.end(), group.storedId) != group.cardIds.end();
        // From {A, s1, s2} both s1 and s2 are kept. If the card carrying A was erased, {s1, s2}
        // starts at 1: s1 goes on being stored as A and only s2 is kept.
        for (size_t at = carried ? 0 : 1; at < group.cardIds.size(); ++at)
            if (group.cardIds[at] != group.storedId)
                m_keeping.insert(group.cardIds[at]);
    }
}

} // namespace DBWallet
