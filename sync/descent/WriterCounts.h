#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Sync {

// How many writes of each writer a wallet file holds (a version vector). A writer is one computer's
// link with the location; it numbers its writes 1, 2, 3 … and each write carries the counts of the
// file it was made from, raised by its own. A file holds everything another did when its count of
// every writer is at least the other's, however many writes came between: unlike a list of the
// newest marks, nothing drops out while a computer is away. Each count also bears the random mark
// of the write that set it, when the writer kept one ("KCW1", after the counts): two computers that
// write under one id (a copied home folder) leave different marks for the same number. A count that
// rose proves only what the marks of the counts below it show ("KCH2", at the end of the file's part):
// the copied home's second write numbers itself as the original's first was numbered plus one, though
// it never held that write.
class WriterCounts {
public:
    // Beyond this many writers the least active ones are dropped: a file that lost a writer's
    // count proves nothing about that writer's writes (never more than it holds).
    static constexpr size_t kMaxWriters = 1024;
    static constexpr size_t kHeaderSize = 6;
    static constexpr size_t kMaxBytes = 2 * kHeaderSize + kMaxWriters * (16 + 24);
    // How many of the counts below its own each writer's entry keeps the marks of (their low four
    // bytes: a random mark's are another write's by chance once in four billion), and how many such
    // marks a file keeps in all (fewer each where many writers share them): 4 bytes a mark, at most
    // 32 KiB a file. A computer away while one writer wrote up to this many times still finds its
    // base by the counts; past it, only the marks, a kept base or the union decide.
    static constexpr size_t kLineDepth = 1024;
    static constexpr size_t kMaxLineMarks = 8192;
    static constexpr size_t kMaxLineBytes = 4 + 8 + 2 + kMaxWriters * 18 + kMaxLineMarks * 4;

    // The counts stored at the start of these bytes (with the marks after them, when there), and how
    // many bytes they took; none (and 0) when the bytes are not counts.
    static WriterCounts fromBytes(const uint8_t* bytes, size_t size, size_t& used);
    std::vector<uint8_t> toBytes() const;
    // The marks of the counts below each writer's ("KCH2"), stored with the newest mark of the file
    // that holds these counts: a part a version that keeps none left behind reads as none. Nothing
    // when no writer's are known.
    std::vector<uint8_t> lineBytes(uint64_t newest) const;
    // These counts with the marks below them read from such a part, and how many bytes it took; a
    // part that does not match them (cut short, another newest mark, another writer) is none (0 bytes),
    // and every count is as before. An entry of a count the file no longer holds is left out.
    WriterCounts withLinesFrom(const uint8_t* bytes, size_t size, uint64_t newest, size_t& used) const;
    // Whether these bytes start as such a part does ("KCH2", or "KCH1" with one byte for how many marks).
    static bool startsLines(const uint8_t* bytes, size_t size);

    bool empty() const { return m_counts.empty(); }
    // The writers counted, in the order of their ids.
    std::vector<uint64_t> writers() const;
    uint64_t countOf(uint64_t writer) const;
    // The mark of the write that set the writer's count; 0 when not known.
    uint64_t markOf(uint64_t writer) const;
    // Whether the marks below the writer's count name its write numbered `count` and marked `mark`
    // (a known mark, of a count below the writer's): that write is in the line this one grew from.
    bool lineNames(uint64_t writer, uint64_t count, uint64_t mark) const;
    // Whether a file with these counts holds every write a file with `earlier` held.
    bool includes(const WriterCounts& earlier) const;
    // How many writes these counts hold beyond `earlier` (which they include): each writer's rise.
    uint64_t writesSince(const WriterCounts& earlier) const;
    // Whether every count that rose since `earlier` bears the mark of the write that set it (a
    // version that keeps counts without their marks leaves it unknown).
    bool marksEveryRiseSince(const WriterCounts& earlier) const;
    // As includes, and every count both name alike is shown, by its mark, to be set by the same write
    // (not by two computers writing under one id); a count whose mark is unknown proves nothing. A
    // count that rose holds the earlier one only where the marks below it name that write (or left
    // it unknown); where a file keeps no such marks (an older version's) it holds it as before, unless
    // the earlier counts kept that writer's and the later count's mark is known.
    bool follows(const WriterCounts& earlier) const;
    // Whether these counts fail to follow `earlier` only because a count rose further than the marks
    // kept below it reach back: the file holds more writes than its record goes back through, and
    // nothing it keeps names another line.
    bool risePastTheirLinesSince(const WriterCounts& earlier) const;
    // These counts after a write by `writer` numbered `count` and marked `mark`: the write holds the
    // writer's line below it where it numbers itself one above that.
    WriterCounts after(uint64_t writer, uint64_t count, uint64_t mark = 0) const;
    // The larger count of each writer, of these and `other`: what a file that holds both holds.
    WriterCounts joinedWith(const WriterCounts& other) const;
    // These counts but the writer's.
    WriterCounts without(uint64_t writer) const;
    bool operator==(const WriterCounts& other) const;

    // An id no other writer has.
    static uint64_t newWriter();

private:
    struct Entry {
        uint64_t count = 0;
        uint64_t mark = 0;
        // Whether the marks below are known (a writer of this version set the count), and those
        // marks, of count - 1, count - 2 … as far as they are kept.
        bool lined = false;
        std::vector<uint32_t> below{};
        // The counts and their marks are what is compared: the marks below add proof only.
        bool operator==(const Entry& other) const { return count == other.count && mark == other.mark; }
    };
    // What a later count shows of the earlier one: its write, another, or nothing (its line is not
    // kept that far back).
    enum class Shows { Held, Other, Beyond };
    static Shows showsOf(const Entry& later, const Entry& earlier);
    std::map<uint64_t, Entry> m_counts;
};

} // namespace Sync
