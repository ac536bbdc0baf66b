#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// A digest of one version of a card: its synced fields (the card id and the file ids aside) and the
// checksum of its protected part, so that two cards equal as the merge compares them have one digest.
using CardDigest = std::array<uint8_t, 16>;

// A conflict copy: the card a merge made to keep the other side's version of a card changed
// differently on both sides.
struct CopyOrigin {
    int64_t copyId = 0;
    // The card whose version it keeps, and that version as the side it came from had it.
    int64_t sourceId = 0;
    CardDigest kept{};
    // The copy as the merge left it (named anew or not): a copy that no longer matches it was changed
    // by a user, and is the user's card.
    CardDigest copy{};

    bool operator==(const CopyOrigin&) const = default;
};

// Which cards of a wallet are conflict copies, the newest first, at most kKept. Kept beside the copy
// marks in the wallet's extra settings section ("KCO1"), so that a later merge can tell a copy whose
// value its source's side edited away or deleted since from a card of its own. A copy whose entry
// dropped out is an ordinary card.
class CopyOrigins {
public:
    static constexpr size_t kKept = 64;
    static constexpr size_t kHeaderSize = 6;
    static constexpr size_t kEntrySize = 48;
    static constexpr size_t kMaxBytes = kHeaderSize + kKept * kEntrySize;

    // The list stored at the start of these bytes; none when they are not such a list.
    static CopyOrigins fromBytes(const uint8_t* bytes, size_t size);
    std::vector<uint8_t> toBytes() const;

    bool empty() const { return m_entries.empty(); }
    const std::vector<CopyOrigin>& entries() const { return m_entries; }
    // The entry of that copy; null when the card is no copy this list knows.
    const CopyOrigin* find(int64_t copyId) const;
    // Puts the entry in front (in place of one for the same copy); the oldest beyond kKept drop out.
    void add(const CopyOrigin& origin);
    // These entries, then those of `other` for copies these do not name, as far as the bound allows.
    CopyOrigins joinedWith(const CopyOrigins& other) const;
    // Drops the entries of copies `keep` answers false for.
    template <typename Keep>
    void keepOnly(Keep keep)
    {
        std::erase_if(m_entries, [&](const CopyOrigin& origin) { return !keep(origin); });
    }

private:
    std::vector<CopyOrigin> m_entries;
};

} // namespace Sync
