/*
 * Stores the digests by card id that belong to one write, as a main list and optional extra lists
 * for headers and files, each a tagged part of its own. A part carries two marks: the one it is
 * tied to, which the reader must ask for, and that of the write. The main list is read first; an
 * extra is then attached to it if its write mark and card ids agree. Parts are read at the very
 * start of the bytes given, without a search, so the caller has to pass the place where the part
 * begins.
 */
#include "sync/descent/WriteDigests.h"

#include "sync/descent/StoredWords.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

// Each list's tag, then those of its headers' and its files' digests, by where it is kept (in
// `Kept`'s order).
constexpr uint8_t kTags[6][3][4] = {{{'K', 'C', 'D', '1'}, {'K', 'C', 'H', '1'}, {'K', 'C', 'F', '1'}},
                                    {{'K', 'S', 'W', '1'}, {'K', 'S', 'H', '1'}, {'K', 'S', 'F', '1'}},
                                    {{'K', 'C', 'T', '1'}, {'K', 'T', 'H', '1'}, {'K', 'T', 'F', '1'}},
                                    {{'K', 'S', 'R', '1'}, {'K', 'R', 'H', '1'}, {'K', 'R', 'F', '1'}},
                                    {{'K', 'C', 'Q', '1'}, {'K', 'Q', 'H', '1'}, {'K', 'Q', 'F', '1'}},
                                    {{'K', 'C', 'E', '1'}, {'K', 'E', 'H', '1'}, {'K', 'E', 'F', '1'}}};
// Tag, the mark it is tied to, the write's mark, how many.
constexpr size_t kWriteDigestsHeaderSize = 4 + 8 + 8 + 4;
// Eight bytes of card id, then four of digest.
constexpr size_t kWriteDigestEntrySize = 12;

const uint8_t* tagOf(WriteDigests::Kept kept, std::optional<WriteDigests::Extra> extra = std::nullopt)
{
    // The enumerators' values index the table, so their order must match it. Column 0 is the main
    // list, and an extra of value 0 takes column 1.
    return kTags[static_cast<size_t>(kept)][extra ? 1 + static_cast<size_t>(*extra) : 0];
}

struct ListPart {
    uint64_t mark = 0;
    std::map<int64_t, uint32_t> digests;
};

// A list of digests by card id, tagged `tag`, tied to `tie`: the records' and the headers' parts alike.
std::optional<ListPart> readListPart(const uint8_t* bytes, size_t size, const uint8_t* tag, uint64_t tie)
{
    // Asking with a tie of 0 finds nothing, even where the stored tie is 0.
    if (tie == 0 || size < kWriteDigestsHeaderSize || std::memcmp(bytes, tag, 4) != 0 ||
        readStoredWord(bytes + 4) != tie)
        return std::nullopt;
    ListPart part;
    part.mark = readStoredWord(bytes + 12);
    const size_t count = readStoredWord(bytes + 20, 4);
    // Two cards need 24 + 2 * 12 = 48 bytes; more may follow, fewer refuse the part.
    if (part.mark == 0 || count > WriteDigests::kMaxCards ||
        size < kWriteDigestsHeaderSize + count * kWriteDigestEntrySize)
        return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kWriteDigestsHeaderSize + i * kWriteDigestEntrySize;
        // A card listed twice refuses the whole part.
        if (!part.digests
                 .emplace(static_cast<int64_t>(readStoredWord(entry)),
                          static_cast<uint32_t>(readStoredWord(entry + 8, 4)))
                 .second)
            return std::nullopt;
    }
    return part;
}

std::optional<std::vector<uint8_t>> listPartBytes(const uint8_t* tag, uint64_t tie, uint64_t mark,
                                                  const std::map<int64_t, uint32_t>& digests)
{
    // The reader refuses a part above this limit, so none is written.
    if (digests.size() > WriteDigests::kMaxCards)
        return std::nullopt;
    std::vector<uint8_t> bytes(tag, tag + 4);
    appendStoredWord(bytes, tie);
    appendStoredWord(bytes, mark);
    appendStoredWord(bytes, digests.size(), 4);
    for (const auto& [id, digest] : digests) {
        appendStoredWord(bytes, static_cast<uint64_t>(id));
        appendStoredWord(bytes, digest, 4);
    }
    return bytes;
}

bool sameCards(const std::map<int64_t, uint32_t>& a, const std::map<int64_t, uint32_t>& b)
{
    // Compares the ids alone, in map order; the digests may differ. The size test keeps std::equal
    // within b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.first == y.first; });
}

} // namespace

std::optional<WriteDigests> WriteDigests::fromBytes(const uint8_t* bytes, size_t size, Kept kept, uint64_t tie)
{
    std::optional<ListPart> part = readListPart(bytes, size, tagOf(kept), tie);
    // A list kept with the marks is tied to its own write, so both of its marks must be the same;
    // the other kinds may carry two different ones.
    if (!part || (kept == Kept::WithMarks && part->mark != tie))
        return std::nullopt;
    return WriteDigests(part->mark, std::move(part->digests));
}

std::optional<std::vector<uint8_t>> WriteDigests::toBytes(Kept kept, uint64_t tie) const
{
    return listPartBytes(tagOf(kept), tie, m_mark, m_digests);
}

std::optional<std::vector<uint8_t>> WriteDigests::extraToBytes(Extra which, Kept kept, uint64_t tie) const
{
    // An extra that was never set gives no bytes, whereas a set but empty one gives a 24-byte
    // header with a count of 0.
    const auto& list = extraOf(*this, which);
    if (!list)
        return std::nullopt;
    // Written under the same write mark as the main list, which withExtraFrom checks when it reads
    // the part back.
    return listPartBytes(tagOf(kept, which), tie, m_mark, *list);
}

WriteDigests WriteDigests::withExtraFrom(Extra which, const uint8_t* bytes, size_t size, Kept kept, uint64_t tie) const
{
    WriteDigests with = *this;
    // A part that is absent, malformed, from another write or about other cards leaves the copy's
    // extra as it was.
    if (std::optional<ListPart> part = readListPart(bytes, size, tagOf(kept, which), tie);
        part && part->mark == m_mark && sameCards(part->digests, m_digests))
        extraOf(with, which) = std::move(part->digests);
    return with;
}

} // namespace Sync
