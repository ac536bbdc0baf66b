#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sync {

class WriteDigests;

// Which writes of a file's line a writer read changed without a mark, each with a digest of the cards
// as that writer read them (its record's "KSR1" list, `LastSyncView::cardsAsRead`): stored last in
// the file's marks ("KCL1", tied to the newest mark, after every part older versions read). A write
// lists what the files it merged listed, and the write it read changed, so the list passes along the
// line. A reader that took that same change (an equal digest of its own cards as read) knows the
// file's line held it before any later change there; a write missing from the list proves nothing.
class LineReads {
public:
    struct Read {
        // The mark of the write read changed, and the digest of its cards as read.
        uint64_t write = 0;
        uint64_t cards = 0;
        bool operator==(const Read& other) const = default;
    };
    // A reader matches only the write its newest record of a changed read names, and keeps bases of
    // eight syncs: 32 such reads along one line since then are far past them. One dropped reads as
    // none, and the merge is then what it was without the list.
    static constexpr size_t kKept = 32;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 16;

    // The read of `write`'s file whose cards were `asRead` (records, headers and files alike); none
    // where a list is missing.
    static std::optional<Read> of(uint64_t write, const WriteDigests& asRead);
    // The cards of `read`, where each card as read is the write's (`written`) or one side's as it holds
    // it now, and a card no side holds may have been deleted by the change: the choice whose digest is
    // the read's. None where no choice is, or there are more than kMaxChoices.
    static std::optional<WriteDigests> cardsOf(const Read& read, const WriteDigests& written,
                                               const std::vector<const WriteDigests*>& sides);
    static constexpr size_t kMaxChoices = 4096;

    // The list at the start of these bytes, stored by the write whose mark is `newest`; none else.
    static LineReads fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    bool empty() const { return m_reads.empty(); }
    const std::vector<Read>& reads() const { return m_reads; }
    bool holds(const Read& read) const;
    // `read` first (where given), then `other`'s, then these, each once, at most kKept.
    LineReads joinedWith(const LineReads& other, const std::optional<Read>& read = std::nullopt) const;
    bool operator==(const LineReads& other) const = default;

private:
    std::vector<Read> m_reads;
};

} // namespace Sync
