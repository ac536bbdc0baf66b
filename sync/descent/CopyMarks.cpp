#include "sync/descent/CopyMarks.h"

#include "walletdb/UniqueId.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kCopyMarksTag[4] = {'K', 'C', 'M', '1'};
constexpr size_t kCopyMarksHeaderSize = 6;
constexpr uint8_t kCommittedAtTag[4] = {'K', 'C', 'N', '1'};

constexpr WriteDigests::Extra kExtras[] = {WriteDigests::Extra::Headers, WriteDigests::Extra::Files};

// The changed copy's cards as read, records, headers and files, found by the tag and the newest mark
// after every other part; none where any of the three is missing.
std::optional<WriteDigests> takenAsReadIn(const uint8_t* bytes, size_t size, uint64_t newest)
{
    if (newest == 0)
        return std::nullopt;
    const std::vector<uint8_t> tag = *WriteDigests(1, {}).toBytes(WriteDigests::Kept::TakenAsRead, newest);
    const uint8_t* end = bytes + size;
    const uint8_t* at = std::search(bytes, end, tag.begin(), tag.begin() + 12);
    if (at == end)
        return std::nullopt;
    std::optional<WriteDigests> read =
        WriteDigests::fromBytes(at, size_t(end - at), WriteDigests::Kept::TakenAsRead, newest);
    if (!read)
        return std::nullopt;
    at += read->toBytes(WriteDigests::Kept::TakenAsRead, newest)->size();
    for (const WriteDigests::Extra extra : kExtras) {
        read = read->withExtraFrom(extra, at, size_t(end - at), WriteDigests::Kept::TakenAsRead, newest);
        const auto part = read->extraToBytes(extra, WriteDigests::Kept::TakenAsRead, newest);
        if (!part)
            return std::nullopt;
        at += part->size();
    }
    return read;
}

} // namespace

CopyMarks CopyMarks::fromBytes(const uint8_t* bytes, size_t size)
{
    CopyMarks marks;
    if (size < kCopyMarksHeaderSize || std::memcmp(bytes, kCopyMarksTag, sizeof kCopyMarksTag) != 0)
        return marks;
    const size_t count = bytes[4] | size_t(bytes[5]) << 8;
    if (count == 0 || count > kKept || size < kCopyMarksHeaderSize + count * 8)
        return marks;
    for (size_t i = 0; i < count; ++i) {
        uint64_t mark = 0;
        for (int b = 7; b >= 0; --b)
            mark = mark << 8 | bytes[kCopyMarksHeaderSize + i * 8 + size_t(b)];
        marks.m_marks.push_back(mark);
    }
    const size_t countsAt = kCopyMarksHeaderSize + count * 8;
    size_t used = 0;
    marks.m_counts = WriterCounts::fromBytes(bytes + countsAt, size - countsAt, used);
    const size_t originsAt = countsAt + used;
    marks.m_origins = CopyOrigins::fromBytes(bytes + originsAt, size - originsAt);
    // The carried marks follow a list that was read as stored (a list that is none ends nothing).
    const size_t originsSize = CopyOrigins::kHeaderSize + marks.m_origins.entries().size() * CopyOrigins::kEntrySize;
    if (size < originsAt + originsSize ||
        marks.m_origins.toBytes() != std::vector<uint8_t>(bytes + originsAt, bytes + originsAt + originsSize))
        return marks;
    const size_t carriedAt = originsAt + originsSize;
    marks.m_carried = CarriedMarks::fromBytes(bytes + carriedAt, size - carriedAt, marks.newest());
    // The states alike follow the carried marks (or the copies, where the file carries none).
    const size_t alikeAt = carriedAt + marks.m_carried.toBytes(marks.newest()).size();
    marks.m_alike = AlikeStates::fromBytes(bytes + alikeAt, size - alikeAt, marks.newest());
    // The marks below the counts come last, so that older versions find every part before them.
    const size_t linesAt = alikeAt + marks.m_alike.toBytes(marks.newest()).size();
    size_t linesUsed = 0;
    marks.m_counts = marks.m_counts.withLinesFrom(bytes + linesAt, size - linesAt, marks.newest(), linesUsed);
    // After them, where versions that read the marks below as the last part pass over it.
    const size_t freshAt = linesAt + linesUsed;
    marks.m_fresh = FreshWriters::fromBytes(bytes + freshAt, size - freshAt, marks.newest());
    // After every other part, wherever they end.
    marks.m_unrecorded = UnrecordedWallets::fromBytes(bytes + freshAt, size - freshAt, marks.newest());
    marks.m_past = PastStates::fromBytes(bytes + freshAt, size - freshAt, marks.newest());
    marks.m_takenStates = TakenWalletStates::fromBytes(bytes + freshAt, size - freshAt, marks.newest());
    // Stored with the newest mark, so that one a writer that keeps none left behind reads as none;
    // after the ids taken, or, where a list of those was put after it, before them.
    const size_t freshSize = marks.m_fresh.toBytes(marks.newest()).size();
    const size_t committedAt = freshAt + freshSize;
    size_t entries = 0;
    if (const uint8_t* entry = listPartEntries(bytes + committedAt, size - committedAt, kCommittedAtTag, marks.newest(),
                                               kCommittedAtBytes - kListPartHeaderSize, 1, entries);
        entry && entries == 1) {
        marks.m_committedAt = static_cast<uint32_t>(readStoredWord(entry, 4));
        marks.m_sameCardsAs = readStoredWord(entry + 4);
        size_t digestsAt = committedAt + kCommittedAtBytes;
        if (freshSize == 0) {
            marks.m_fresh = FreshWriters::fromBytes(bytes + digestsAt, size - digestsAt, marks.newest());
            digestsAt += marks.m_fresh.toBytes(marks.newest()).size();
        }
        // Then the same write's, then those of the copy it took in.
        marks.m_writeDigests =
            WriteDigests::fromBytes(bytes + digestsAt, size - digestsAt, WriteDigests::Kept::WithMarks, marks.newest());
        const size_t linesReadAt =
            marks.m_writeDigests
                ? marks.readDigestsAfter(
                      bytes, size,
                      digestsAt + marks.m_writeDigests->toBytes(WriteDigests::Kept::WithMarks, marks.newest())->size())
                : digestsAt;
        // Last of all, where every older version stops before it.
        marks.m_lineReads = LineReads::fromBytes(bytes + linesReadAt, size - linesReadAt, marks.newest());
        // After every other part, where every older version stops before it.
        marks.m_takenAsRead = takenAsReadIn(bytes + linesReadAt, size - linesReadAt, marks.newest());
    }
    return marks;
}

size_t CopyMarks::readDigestsAfter(const uint8_t* bytes, size_t size, size_t takenAt)
{
    m_takenDigests = WriteDigests::fromBytes(bytes + takenAt, size - takenAt, WriteDigests::Kept::Taken, newest());
    // Then the extra lists, each of the write and then of the copy it took, which older versions pass
    // over.
    size_t at = takenAt + (m_takenDigests ? m_takenDigests->toBytes(WriteDigests::Kept::Taken, newest())->size() : 0);
    for (const WriteDigests::Extra extra : {WriteDigests::Extra::Headers, WriteDigests::Extra::Files}) {
        m_writeDigests =
            m_writeDigests->withExtraFrom(extra, bytes + at, size - at, WriteDigests::Kept::WithMarks, newest());
        const auto own = m_writeDigests->extraToBytes(extra, WriteDigests::Kept::WithMarks, newest());
        if (!own)
            return at;
        at += own->size();
        if (!m_takenDigests)
            continue;
        m_takenDigests =
            m_takenDigests->withExtraFrom(extra, bytes + at, size - at, WriteDigests::Kept::Taken, newest());
        if (const auto taken = m_takenDigests->extraToBytes(extra, WriteDigests::Kept::Taken, newest()))
            at += taken->size();
    }
    return at;
}

std::vector<uint8_t> CopyMarks::toBytes() const
{
    std::vector<uint8_t> bytes(kCopyMarksTag, kCopyMarksTag + sizeof kCopyMarksTag);
    bytes.push_back(static_cast<uint8_t>(m_marks.size()));
    bytes.push_back(static_cast<uint8_t>(m_marks.size() >> 8));
    for (const uint64_t mark : m_marks)
        for (int b = 0; b < 8; ++b)
            bytes.push_back(static_cast<uint8_t>(mark >> (8 * b)));
    if (!m_counts.empty()) {
        const std::vector<uint8_t> counts = m_counts.toBytes();
        bytes.insert(bytes.end(), counts.begin(), counts.end());
    }
    const std::vector<uint8_t> origins = m_origins.toBytes();
    bytes.insert(bytes.end(), origins.begin(), origins.end());
    const std::vector<uint8_t> carried = m_carried.toBytes(newest());
    bytes.insert(bytes.end(), carried.begin(), carried.end());
    const std::vector<uint8_t> alike = m_alike.toBytes(newest());
    bytes.insert(bytes.end(), alike.begin(), alike.end());
    const std::vector<uint8_t> lines = m_counts.lineBytes(newest());
    bytes.insert(bytes.end(), lines.begin(), lines.end());
    const std::vector<uint8_t> fresh = m_fresh.toBytes(newest());
    bytes.insert(bytes.end(), fresh.begin(), fresh.end());
    if (m_committedAt) {
        const std::vector<uint8_t> committed = listPartHeader(kCommittedAtTag, newest(), 1);
        bytes.insert(bytes.end(), committed.begin(), committed.end());
        appendStoredWord(bytes, *m_committedAt, 4);
        appendStoredWord(bytes, m_sameCardsAs);
        if (m_writeDigests && m_writeDigests->mark() == newest())
            appendDigests(bytes);
        // After every part older versions read, where the one before it ends.
        const std::vector<uint8_t> lineReads = m_lineReads.toBytes(newest());
        bytes.insert(bytes.end(), lineReads.begin(), lineReads.end());
    }
    const std::vector<uint8_t> unrecorded = m_unrecorded.toBytes(newest());
    bytes.insert(bytes.end(), unrecorded.begin(), unrecorded.end());
    if (m_committedAt && m_takenAsRead) {
        const auto records = m_takenAsRead->toBytes(WriteDigests::Kept::TakenAsRead, newest());
        const auto headers =
            m_takenAsRead->extraToBytes(WriteDigests::Extra::Headers, WriteDigests::Kept::TakenAsRead, newest());
        const auto files =
            m_takenAsRead->extraToBytes(WriteDigests::Extra::Files, WriteDigests::Kept::TakenAsRead, newest());
        if (records && headers && files)
            for (const auto* part : {&*records, &*headers, &*files})
                bytes.insert(bytes.end(), part->begin(), part->end());
    }
    const std::vector<uint8_t> past = m_past.toBytes(newest());
    bytes.insert(bytes.end(), past.begin(), past.end());
    const std::vector<uint8_t> taken = m_takenStates.toBytes(newest());
    bytes.insert(bytes.end(), taken.begin(), taken.end());
    return bytes;
}

void CopyMarks::appendDigests(std::vector<uint8_t>& bytes) const
{
    const auto digests = m_writeDigests->toBytes(WriteDigests::Kept::WithMarks, newest());
    if (!digests)
        return;
    bytes.insert(bytes.end(), digests->begin(), digests->end());
    const auto taken = m_takenDigests ? m_takenDigests->toBytes(WriteDigests::Kept::Taken, newest()) : std::nullopt;
    if (taken)
        bytes.insert(bytes.end(), taken->begin(), taken->end());
    // The extra lists go after every part older versions read, each of the copy only after the
    // write's, so that a reader finds each where the one before it ends.
    for (const WriteDigests::Extra extra : {WriteDigests::Extra::Headers, WriteDigests::Extra::Files}) {
        const auto own = m_writeDigests->extraToBytes(extra, WriteDigests::Kept::WithMarks, newest());
        if (!own)
            return;
        bytes.insert(bytes.end(), own->begin(), own->end());
        if (const auto takenExtra =
                taken ? m_takenDigests->extraToBytes(extra, WriteDigests::Kept::Taken, newest()) : std::nullopt)
            bytes.insert(bytes.end(), takenExtra->begin(), takenExtra->end());
    }
}

bool CopyMarks::contains(uint64_t mark) const
{
    return mark != 0 && std::find(m_marks.begin(), m_marks.end(), mark) != m_marks.end();
}

uint64_t CopyMarks::newestAlsoIn(const CopyMarks& other) const
{
    for (const uint64_t mark : m_marks)
        if (other.contains(mark))
            return mark;
    return 0;
}

bool CopyMarks::isNewer(uint64_t mark, uint64_t than) const
{
    const auto at = std::find(m_marks.begin(), m_marks.end(), mark);
    return mark != 0 && at != m_marks.end() && std::find(m_marks.begin(), at, than) == at && mark != than;
}

CopyMarks CopyMarks::after(const CopyWrite& write) const
{
    if (write.replaces) {
        // What other states hold the same cards, and which ids were taken in place of which, stays
        // true; nothing else of the file's past does.
        CopyMarks replaced;
        replaced.m_alike = m_alike;
        replaced.m_fresh = m_fresh;
        replaced.m_past = m_past;
        CopyWrite over = write;
        over.replaces = false;
        over.lineReadsWhole = true;
        return replaced.after(over);
    }
    // A copy taken in again keeps its place: the marks stay in the order their states were first held.
    CopyMarks next = write.taken && write.taken != write.mark && !contains(write.taken)
                         ? after(write.taken).after(write.mark)
                         : after(write.mark);
    next.m_counts = m_counts.joinedWith(write.known).after(write.writer, write.count, write.mark);
    next.m_origins = write.origins;
    next.m_carried = m_carried.joinedWith(write.carried, next.m_marks);
    next.m_alike = m_alike.joinedWith(write.alike);
    next.m_fresh = m_fresh.joinedWith(write.fresh);
    next.m_unrecorded = m_unrecorded.joinedWith(write.unrecorded);
    next.m_past = m_past.with(write.pastState);
    next.m_takenStates = m_takenStates.with(write.takenState);
    next.m_sameCardsAs = write.sameCardsAs;
    next.m_lineReads = write.lineReadsWhole ? write.lineReads : m_lineReads.joinedWith(write.lineReads);
    // Or of an earlier copy this file holds, which a write taking its own state back in keeps.
    if (write.takenDigests && (write.takenDigests->mark() == write.taken || contains(write.takenDigests->mark())))
        next.m_takenDigests = write.takenDigests;
    if (write.takenAsRead && write.takenAsRead->headers() && write.takenAsRead->files() && write.taken != 0 &&
        next.contains(write.takenAsRead->mark()))
        next.m_takenAsRead = write.takenAsRead;
    return next;
}

PastStates::State CopyMarks::pastStateToKeep() const
{
    return changedSinceNewest() ? PastStates::State{newest(), *m_committedAt} : PastStates::State{};
}

CopyMarks CopyMarks::committedAs(uint32_t count) const
{
    CopyMarks committed = *this;
    committed.m_committedAt = count;
    committed.m_readAt = count;
    return committed;
}

CopyMarks CopyMarks::withWriteDigests(std::map<int64_t, uint32_t> digests,
                                      std::optional<std::map<int64_t, uint32_t>> headers,
                                      std::optional<std::map<int64_t, uint32_t>> files) const
{
    CopyMarks with = *this;
    with.m_writeDigests.emplace(newest(), std::move(digests), std::move(headers), std::move(files));
    return with;
}

CopyMarks CopyMarks::readAt(uint32_t count) const
{
    CopyMarks read = *this;
    read.m_readAt = count;
    return read;
}

CopyMarks CopyMarks::after(uint64_t mark) const
{
    CopyMarks next;
    next.m_counts = m_counts;
    next.m_origins = m_origins;
    next.m_carried = m_carried;
    next.m_alike = m_alike;
    next.m_fresh = m_fresh;
    next.m_lineReads = m_lineReads;
    next.m_unrecorded = m_unrecorded;
    next.m_past = m_past;
    next.m_takenStates = m_takenStates;
    next.m_marks.push_back(mark);
    for (const uint64_t earlier : m_marks)
        if (next.m_marks.size() < kKept && earlier != mark)
            next.m_marks.push_back(earlier);
    return next;
}

std::vector<uint64_t> CopyMarks::carriedOnward() const
{
    std::vector<uint64_t> onward(m_marks.begin(), m_marks.begin() + std::min(m_marks.size(), kCarriedOwn));
    onward.insert(onward.end(), m_carried.marks().begin(), m_carried.marks().end());
    return onward;
}

std::vector<uint64_t> CopyMarks::carriedWhenTaken() const
{
    // Its earlier writes after the marks it carries: nothing orders them among those, and put first, a
    // location's first write, which the other location's file carries too, would seem a newer state
    // than a third computer's later write there.
    std::vector<uint64_t> taken = m_carried.marks();
    if (!m_marks.empty())
        taken.insert(taken.end(), m_marks.begin() + 1, m_marks.begin() + std::min(m_marks.size(), kCarriedOwn));
    return taken;
}

uint64_t CopyMarks::newMark()
{
    uint64_t mark = 0;
    while (mark == 0)
        mark = DBWallet::newUniqueId();
    return mark;
}

} // namespace Sync
