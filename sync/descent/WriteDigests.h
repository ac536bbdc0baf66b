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
// tied to that base's copy mark), where older versions pass over it. A sync's write of either file also
// keeps the list of the copy it took in, as that copy's own write left it ("KCT1", after "KCD1"). Each
// list may be followed, after every part older versions read, by the digests of the same cards'
// headers (StoredDigests::headerOf), which the records' digests leave out ("KCH1" after the file's
// lists, then "KTH1" for the copy taken; "KSH1" after "KSW1"), and after those by the digests of the
// same cards' pictures and attachments (StoredDigests::filesOf: "KCF1", then "KTF1"; "KSF1" after
// "KSH1"); a write made before these were kept has none. Beside a base whose merge read a changed
// file, the file's cards as read follow, in the same layout ("KSR1", "KRH1", "KRF1"); so, last in a
// local wallet's marks, do those of a changed copy its newest write took in ("KCQ1", "KQH1", "KQF1"),
// and last in a location's copy's marks the list of the state two writes back ("KCE1", "KEH1", "KEF1").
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
        // In a local wallet (or a location's copy), after its own write's: the list of the copy that
        // write took, tied to the file's newest mark.
        Taken,
        // Beside a kept base, after the changed write's own lists: that write's cards as the merge
        // read them, changed ("KSR1", "KRH1", "KRF1").
        ReadWithBase,
        // In a local wallet, last of its marks: the cards of the copy its newest write took in as read,
        // where a writer that adds no mark had changed that copy ("KCQ1", "KQH1", "KQF1").
        TakenAsRead,
        // In a location's copy, last of its marks: the list the copy its newest write took in kept of
        // the copy that one took in ("KCE1", "KEH1", "KEF1"), as the folder held it: a state two writes
        // back, which a computer whose later writes never reached this line may hold as its newest shared.
        Earlier,
    };

    // The lists kept after the records' own, each after every part older versions read.
    enum class Extra {
        // The cards' names and categories.
        Headers,
        // The cards' pictures and attachments, after the headers.
        Files,
    };

    WriteDigests(uint64_t mark, std::map<int64_t, uint32_t> digests,
                 std::optional<std::map<int64_t, uint32_t>> headers = std::nullopt,
                 std::optional<std::map<int64_t, uint32_t>> files = std::nullopt)
        : m_mark(mark), m_digests(std::move(digests)), m_headers(std::move(headers)), m_files(std::move(files))
    {}

    // The list at the start of these bytes, tied to `tie`; none where it is not there, is cut short,
    // too long or malformed.
    static std::optional<WriteDigests> fromBytes(const uint8_t* bytes, size_t size, Kept kept, uint64_t tie);
    // None where there are too many cards to list.
    std::optional<std::vector<uint8_t>> toBytes(Kept kept, uint64_t tie) const;

    // The part of that extra list, stored where `kept` says, after the parts older versions read;
    // none where the write kept none or there are too many cards.
    std::optional<std::vector<uint8_t>> extraToBytes(Extra extra, Kept kept, uint64_t tie) const;
    // This list with that extra list from the part at the start of these bytes; as it is where the
    // part is not there, is of another write or lists other cards.
    WriteDigests withExtraFrom(Extra extra, const uint8_t* bytes, size_t size, Kept kept, uint64_t tie) const;

    uint64_t mark() const { return m_mark; }
    const std::map<int64_t, uint32_t>& digests() const { return m_digests; }
    // The digests of the cards' headers as the write left them; none where it kept none.
    const std::optional<std::map<int64_t, uint32_t>>& headers() const { return m_headers; }
    // The digests of the cards' pictures and attachments as the write left them; none where it kept none.
    const std::optional<std::map<int64_t, uint32_t>>& files() const { return m_files; }
    bool operator==(const WriteDigests& other) const = default;

private:
    uint64_t m_mark;
    std::map<int64_t, uint32_t> m_digests;
    std::optional<std::map<int64_t, uint32_t>> m_headers;
    std::optional<std::map<int64_t, uint32_t>> m_files;

    template <typename Self>
    static auto& extraOf(Self& self, Extra which)
    {
        return which == Extra::Files ? self.m_files : self.m_headers;
    }
};

} // namespace Sync
