#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Sync {

// How many writes of each writer a wallet file at a location holds (a version vector). A writer is
// one computer's link with the location; it numbers its writes 1, 2, 3 … and each write carries the
// counts of the file it was made from, raised by its own. A file holds everything another did when
// its count of every writer is at least the other's, however many writes came between: unlike a
// list of the newest marks, nothing drops out while a computer is away.
class WriterCounts {
public:
    // Beyond this many writers the least active ones are dropped: a file that lost a writer's
    // count proves nothing about that writer's writes (never more than it holds).
    static constexpr size_t kMaxWriters = 1024;
    static constexpr size_t kHeaderSize = 6;
    static constexpr size_t kMaxBytes = kHeaderSize + kMaxWriters * 16;

    // The counts stored at the start of these bytes, and how many bytes they took; none (and 0)
    // when the bytes are not counts.
    static WriterCounts fromBytes(const uint8_t* bytes, size_t size, size_t& used);
    std::vector<uint8_t> toBytes() const;

    bool empty() const { return m_counts.empty(); }
    uint64_t countOf(uint64_t writer) const;
    // Whether a file with these counts holds every write a file with `earlier` held.
    bool includes(const WriterCounts& earlier) const;
    // These counts after a write by `writer` numbered `count`.
    WriterCounts after(uint64_t writer, uint64_t count) const;
    bool operator==(const WriterCounts& other) const { return m_counts == other.m_counts; }

    // An id no other writer has.
    static uint64_t newWriter();

private:
    std::map<uint64_t, uint64_t> m_counts;
};

} // namespace Sync
