#pragma once

#include "sync/descent/ListedCards.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DBWallet {
class DDCardRec;
class WalletDatabase;
} // namespace DBWallet

namespace Sync {

// A short digest of each card's stored record, as the local wallet and the location's file held it
// at the end of a sync ("KSD1", after the evidence in the last-sync copy's section). A user's save
// gives a card a fresh random block, so a record whose digest differs was saved again on that side
// since, even where its values are the base's: a value set back. Stored with the newest mark of the
// copy it was made with; a list made with another copy, one too long or malformed reads as none.
class StoredDigests {
public:
    struct Pair {
        uint32_t local = 0;
        uint32_t remote = 0;
    };
    // More cards than this are not kept: such a sync judges no re-save.
    static constexpr size_t kMaxCards = kMaxListedCards;
    static constexpr size_t kMaxBytes = 4 + 8 + 4 + kMaxCards * 16;

    static uint32_t of(const DBWallet::DDCardRec& record);
    // A short digest of the card's name and category, which lie in the record's header, outside
    // `of`: a card moved or renamed keeps its record's digest.
    static uint32_t headerOf(const DBWallet::DDCardRec& record);
    // A card's picture or attachment as a wallet holds it: none, a linked file's path, or an
    // embedded file's name and head (its plain size and MD5, alike in every wallet that holds it).
    struct StoredFile {
        enum class State : uint8_t { None, Linked, Embedded } state = State::None;
        std::wstring name;
        std::array<uint8_t, 20> head{};
    };
    // A short digest of the card's picture and attachment, which neither `of` nor `headerOf` covers:
    // a picture set alone keeps the record's protected part.
    static uint32_t filesOf(const StoredFile& picture, const StoredFile& attachment);
    // The same of a stored record and the files its wallet holds for it; none where a file's head
    // cannot be read.
    static std::optional<uint32_t> filesOf(DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& record);

    // The list at the start of these bytes, stored with the copy whose newest mark is `copyMark`.
    static std::optional<StoredDigests> fromBytes(const uint8_t* bytes, size_t size, uint64_t copyMark);
    std::vector<uint8_t> toBytes(uint64_t copyMark) const;
    // The cards both sides hold (each side's digests by card id); nothing when there are more than
    // listedCardLimit().
    static std::optional<StoredDigests> ofSides(const std::map<int64_t, uint32_t>& local,
                                                const std::map<int64_t, uint32_t>& remote);

    const Pair* find(int64_t id) const;
    // A card saved again with the base's values, that a sync left as it was, keeps the digest
    // recorded before on that side: it still holds a save made since its values were agreed.
    void keepRecorded(const StoredDigests& recorded, int64_t id, bool localSide);
    // The card's digests are `other`'s (none where it has none): its base is the one they were kept with.
    void takeFrom(const std::optional<StoredDigests>& other, int64_t id);
    // Both sides held this record of the card when their values were agreed.
    void setAlike(int64_t id, uint32_t digest);
    // Each side held its record of these when their values were agreed.
    void set(int64_t id, Pair digests) { m_cards[id] = digests; }
    bool operator==(const StoredDigests& other) const;

private:
    std::map<int64_t, Pair> m_cards;
};

} // namespace Sync
