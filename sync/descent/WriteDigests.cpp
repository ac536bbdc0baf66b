#include "sync/descent/WriteDigests.h"

#include "sync/descent/StoredWords.h"

#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kWriteDigestsWithMarksTag[4] = {'K', 'C', 'D', '1'};
constexpr uint8_t kWriteDigestsWithBaseTag[4] = {'K', 'S', 'W', '1'};
constexpr uint8_t kWriteDigestsTakenTag[4] = {'K', 'C', 'T', '1'};
// Tag, the mark it is tied to, the write's mark, how many.
constexpr size_t kWriteDigestsHeaderSize = 4 + 8 + 8 + 4;
constexpr size_t kWriteDigestEntrySize = 12;

const uint8_t* writeDigestsTag(WriteDigests::Kept kept)
{
    switch (kept) {
    case WriteDigests::Kept::WithMarks: return kWriteDigestsWithMarksTag;
    case WriteDigests::Kept::WithBase: return kWriteDigestsWithBaseTag;
    case WriteDigests::Kept::Taken: break;
    }
    return kWriteDigestsTakenTag;
}

} // namespace

std::optional<WriteDigests> WriteDigests::fromBytes(const uint8_t* bytes, size_t size, Kept kept, uint64_t tie)
{
    if (tie == 0 || size < kWriteDigestsHeaderSize || std::memcmp(bytes, writeDigestsTag(kept), 4) != 0 ||
        readStoredWord(bytes + 4) != tie)
        return std::nullopt;
    const uint64_t mark = readStoredWord(bytes + 12);
    const size_t count = readStoredWord(bytes + 20, 4);
    if (mark == 0 || (kept == Kept::WithMarks && mark != tie) || count > kMaxCards ||
        size < kWriteDigestsHeaderSize + count * kWriteDigestEntrySize)
        return std::nullopt;
    std::map<int64_t, uint32_t> digests;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kWriteDigestsHeaderSize + i * kWriteDigestEntrySize;
        if (!digests
                 .emplace(static_cast<int64_t>(readStoredWord(entry)),
                          static_cast<uint32_t>(readStoredWord(entry + 8, 4)))
                 .second)
            return std::nullopt;
    }
    return WriteDigests(mark, std::move(digests));
}

std::optional<std::vector<uint8_t>> WriteDigests::toBytes(Kept kept, uint64_t tie) const
{
    if (m_digests.size() > kMaxCards)
        return std::nullopt;
    const uint8_t* tag = writeDigestsTag(kept);
    std::vector<uint8_t> bytes(tag, tag + 4);
    appendStoredWord(bytes, tie);
    appendStoredWord(bytes, m_mark);
    appendStoredWord(bytes, m_digests.size(), 4);
    for (const auto& [id, digest] : m_digests) {
        appendStoredWord(bytes, static_cast<uint64_t>(id));
        appendStoredWord(bytes, digest, 4);
    }
    return bytes;
}

} // namespace Sync
