#include "sync/bases/UncountedWrites.h"

#include <algorithm>

namespace Sync {

bool writtenOverPutBackVersion(const std::vector<uint64_t>& marks, const CopyMarks& local, uint64_t countedWrites)
{
    const auto held = std::find_if(marks.begin(), marks.end(), [&](uint64_t mark) { return local.holds(mark); });
    return held != marks.end() && static_cast<uint64_t>(held - marks.begin()) <= countedWrites;
}
UncountedWrites uncountedWrites(const CopyMarks& copy, const CopyMarks& local, const Descent& descent)
{
    // A base the copy holds only as carried is a state of the wallet that wrote it, not of the file:
    // neither the file's marks nor its counts descend from the base's, and cannot be set against them.
    if (descent.baseCarried)
        return UncountedWrites::None;
    const WriterCounts& counts = copy.counts();
    if (descent.knownMark == 0 || counts.empty() || !counts.includes(descent.known) ||
        !counts.marksEveryRiseSince(descent.known))
        return UncountedWrites::OlderVersion;
    const std::vector<uint64_t>& marks = copy.marks();
    const auto base = std::find(marks.begin(), marks.end(), descent.knownMark);
    if (base == marks.end() && marks.size() < CopyMarks::kKept) {
        if (writtenOverPutBackVersion(marks, local, counts.writesSince(descent.known)))
            return UncountedWrites::None;
        return marks.size() <= counts.writesSince(descent.known) ? UncountedWrites::MarksBegunSince
                                                                 : UncountedWrites::OlderVersion;
    }
    if (static_cast<uint64_t>(base - marks.begin()) > counts.writesSince(descent.known))
        return UncountedWrites::OlderVersion;
    return base != marks.end() ? UncountedWrites::None : UncountedWrites::PastTheMarks;
}
UncountedWrites writerUnchecked(uint64_t writer, const CopyMarks& copy, const CopyMarks& local, const Descent& descent)
{
    const WriterCounts& counts = copy.counts();
    const UncountedWrites uncounted = uncountedWrites(copy, local, descent);
    if (counts.markOf(writer) != 0)
        return uncounted == UncountedWrites::OlderVersion || uncounted == UncountedWrites::MarksBegunSince
                   ? uncounted
                   : UncountedWrites::None;
    return counts.countOf(writer) != 0 ? UncountedWrites::OlderVersion : uncounted;
}
bool copiedHomeMayHaveWritten(const CopyMarks& copy, const CopyMarks& local, const Descent& descent, uint64_t writer)
{
    const WriterCounts& counts = copy.counts();
    const std::vector<uint64_t>& marks = copy.marks();
    const auto base = std::find(marks.begin(), marks.end(), descent.knownMark);
    if (counts.empty() || !counts.includes(descent.known) || base == marks.end() ||
        static_cast<uint64_t>(base - marks.begin()) > counts.writesSince(descent.known))
        return true;
    if (counts.countOf(writer) != descent.known.countOf(writer))
        return true;
    const std::vector<uint64_t> own = local.counts().writers();
    if (std::any_of(own.begin(), own.end(),
                    [&](uint64_t each) { return counts.countOf(each) > descent.known.countOf(each); }))
        return true;
    const std::vector<uint64_t> writers = counts.writers();
    const auto roseUnmarked = [&](uint64_t each) {
        return counts.countOf(each) > descent.known.countOf(each) && counts.markOf(each) == 0;
    };
    return std::any_of(writers.begin(), writers.end(), [&](uint64_t each) {
        if (descent.known.countOf(each) != 0 || counts.writesSince(descent.known) <= counts.countOf(each))
            return false;
        // Its own list stands where it wrote last; and where it is the only writer since whose count
        // rose without its mark, while every write since is counted, the older version's write is its own.
        const bool wroteLast = counts.markOf(each) != 0 && counts.markOf(each) == marks.front();
        const bool isTheOlderVersion =
            roseUnmarked(each) && std::none_of(writers.begin(), writers.end(),
                                               [&](uint64_t other) { return other != each && roseUnmarked(other); });
        return !wroteLast && !isTheOlderVersion;
    });
}
bool formerWriterWrote(const CopyMarks& copy, const CopyMarks& local, const Descent& descent, uint64_t writer)
{
    const WriterCounts& counts = copy.counts();
    const std::vector<uint64_t> own = local.counts().writers();
    const auto notOwn = [&](uint64_t each, uint64_t count, uint64_t mark) {
        return count > local.counts().countOf(each) || (mark != 0 && !local.holds(mark));
    };
    return std::any_of(own.begin(), own.end(), [&](uint64_t each) {
        const uint64_t baseCount = descent.known.countOf(each), baseMark = descent.known.markOf(each);
        // The base holds another computer's write under that id already, which the merge that took
        // it judged (every card that computer held then reached this wallet there): its writes on
        // from it hold nothing of the folder as copied that the base does not.
        if (notOwn(each, baseCount, baseMark) && counts.lineNames(each, baseCount, baseMark))
            return false;
        return each != writer && counts.countOf(each) > baseCount &&
               notOwn(each, counts.countOf(each), counts.markOf(each));
    });
}
bool freshWriterWrote(const CopyMarks& copy, const CopyMarks& local, const Descent& descent)
{
    const std::vector<uint64_t> taken =
        copy.fresh().joinedWith(local.fresh()).takenByOthersInPlaceOf(local.counts().writers());
    return std::any_of(taken.begin(), taken.end(), [&](uint64_t writer) {
        return descent.known.countOf(writer) == 0 && copy.counts().countOf(writer) != 0;
    });
}

} // namespace Sync
