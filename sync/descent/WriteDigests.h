#pragma once

#include "sync/descent/ListedCards.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Sync {

// The digests (StoredDigests::of) of the cards' records a marked write left in a file, with that
// write's mark. A writer that adds no mark (the file opened on its own, another version, another
// tool) keeps the mark but not the records: which of the file's records are still that write's, and
// which cards it held that the file lacks now, the list tells. Stored last with the file's marks
// ("KCD1", tied to the newest mark), and beside a base whose merge read such a changed file ("KSW1",
// tied to that base's copy mark), where older versions pass over it. A local wallet's write also keeps
// the list of the copy it took in, as that copy's own write left it ("KCT1", after "KCD1").
class WriteDigests {
public:
    // More cards than this are not listed: such a write tells nothing of its cards.
    static constexpr size_t kMaxCards = kMaxListedCards;
    static constexpr size_t kMaxBytes = 4 + 8 + 8 + 4 + kMaxCards * 12;
    enum class Kept {
        // In the file, after its marks: the mark the part is tied to is the write's own.
        WithMarks,
        // Beside a kept base, tied to the mark of the copy its evidence names.
        WithBase,
        // In a local wallet, after its own write's: the list of the copy that write took, tied to
        // the wallet's newest mark.
        Taken,
    };

    WriteDigests(uint64_t mark, std::map<int64_t, uint32_t> digests) : m_mark(mark), m_digests(std::move(digests)) {}

    // The list at the start of these bytes, tied to `tie`; none where it is not there, is cut short,
    // too long or malformed.
    static std::optional<WriteDigests> fromBytes(const uint8_t* bytes, size_t size, Kept kept, uint64_t tie);
    // None where there are too many cards to list.
    std::optional<std::vector<uint8_t>> toBytes(Kept kept, uint64_t tie) const;

    uint64_t mark() const { return m_mark; }
    const std::map<int64_t, uint32_t>& digests() const { return m_digests; }
    bool operator==(const WriteDigests& other) const = default;

private:
    uint64_t m_mark;
    std::map<int64_t, uint32_t> m_digests;
};

} // namespace Sync
