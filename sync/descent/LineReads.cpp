#include "sync/descent/LineReads.h"

#include "sync/descent/StoredListPart.h"
#include "sync/descent/WriteDigests.h"

#include <algorithm>
#include <array>
#include <map>

namespace Sync {

namespace {

constexpr uint8_t kLineReadsTag[4] = {'K', 'C', 'L', '1'};
constexpr StoredListPart<2> kLineReadsPart(kLineReadsTag, LineReads::kKept);

// Both words set, each read listed once.
bool isSoundRead(const StoredListPart<2>::Entry& read, const std::vector<StoredListPart<2>::Entry>& before)
{
    return read[0] != 0 && read[1] != 0 && std::find(before.begin(), before.end(), read) == before.end();
}

void addToDigest(uint64_t& hash, uint64_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b) {
        hash ^= static_cast<uint8_t>(value >> (8 * b));
        hash *= 1099511628211u;
    }
}

} // namespace

std::optional<LineReads::Read> LineReads::of(uint64_t write, const WriteDigests& asRead)
{
    if (write == 0 || !asRead.headers() || !asRead.files())
        return std::nullopt;
    // FNV-1a over the count, then each card's id with its record's, header's and files' digests in
    // the order of the ids: two readers of one file get one digest, and a save of any card, a move
    // or rename, a file set, a card added or deleted gives another.
    uint64_t hash = 14695981039346656037u;
    addToDigest(hash, asRead.digests().size(), 8);
    for (const auto& [id, record] : asRead.digests()) {
        const auto header = asRead.headers()->find(id);
        const auto files = asRead.files()->find(id);
        if (header == asRead.headers()->end() || files == asRead.files()->end())
            return std::nullopt;
        addToDigest(hash, static_cast<uint64_t>(id), 8);
        addToDigest(hash, record, 4);
        addToDigest(hash, header->second, 4);
        addToDigest(hash, files->second, 4);
    }
    return Read{write, hash == 0 ? 1 : hash};
}

std::optional<WriteDigests> LineReads::cardsOf(const Read& read, const WriteDigests& written,
                                               const std::vector<const WriteDigests*>& sides)
{
    using Version = std::array<uint32_t, 3>; // record, header, files
    const auto versionIn = [](const WriteDigests& list, int64_t id) -> std::optional<Version> {
        const auto record = list.digests().find(id);
        if (record == list.digests().end() || !list.headers() || !list.files())
            return std::nullopt;
        const auto header = list.headers()->find(id);
        const auto files = list.files()->find(id);
        if (header == list.headers()->end() || files == list.files()->end())
            return std::nullopt;
        return Version{record->second, header->second, files->second};
    };
    if (read.write != written.mark() || !written.headers() || !written.files())
        return std::nullopt;
    // Each card's possible versions as read; none stands for a card the read did not hold.
    std::map<int64_t, std::vector<std::optional<Version>>> choices;
    const auto offer = [&](int64_t id, const std::optional<Version>& version) {
        std::vector<std::optional<Version>>& versions = choices[id];
        if (std::find(versions.begin(), versions.end(), version) == versions.end())
            versions.push_back(version);
    };
    for (const auto& [id, record] : written.digests())
        offer(id, versionIn(written, id));
    for (const WriteDigests* side : sides) {
        if (!side->headers() || !side->files())
            return std::nullopt;
        for (const auto& [id, record] : side->digests())
            offer(id, versionIn(*side, id));
    }
    // A card of the write a side still holds was not deleted by the change; one the write did not hold
    // may have been added since, not by the change.
    for (auto& [id, versions] : choices) {
        const int64_t card = id;
        if (!written.digests().count(card) ||
            std::ranges::none_of(sides, [card](const WriteDigests* side) { return side->digests().count(card) != 0; }))
            versions.push_back(std::nullopt);
    }
    size_t total = 1;
    for (const auto& [id, versions] : choices)
        if ((total *= versions.size()) > kMaxChoices)
            return std::nullopt;
    for (size_t choice = 0; choice < total; ++choice) {
        std::map<int64_t, uint32_t> records, headers, files;
        size_t rest = choice;
        for (const auto& [id, versions] : choices) {
            const std::optional<Version>& version = versions[rest % versions.size()];
            rest /= versions.size();
            if (version) {
                records.emplace(id, (*version)[0]);
                headers.emplace(id, (*version)[1]);
                files.emplace(id, (*version)[2]);
            }
        }
        WriteDigests asRead(read.write, std::move(records), std::move(headers), std::move(files));
        if (of(read.write, asRead) == read)
            return asRead;
    }
    return std::nullopt;
}

LineReads LineReads::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    LineReads line;
    for (const auto& [write, cards] : kLineReadsPart.read(bytes, size, newest, isSoundRead))
        line.m_reads.push_back({write, cards});
    return line;
}

std::vector<uint8_t> LineReads::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<2>::Entry> entries;
    for (const Read& read : m_reads)
        entries.push_back({read.write, read.cards});
    return kLineReadsPart.write(newest, entries);
}

bool LineReads::holds(const Read& read) const
{
    return std::find(m_reads.begin(), m_reads.end(), read) != m_reads.end();
}

LineReads LineReads::joinedWith(const LineReads& other, const std::optional<Read>& read) const
{
    LineReads joined;
    auto add = [&](const Read& one) {
        if (joined.m_reads.size() < kKept && one.write != 0 && one.cards != 0 && !joined.holds(one))
            joined.m_reads.push_back(one);
    };
    if (read)
        add(*read);
    for (const LineReads* list : {&other, this})
        for (const Read& one : list->m_reads)
            add(one);
    return joined;
}

} // namespace Sync
