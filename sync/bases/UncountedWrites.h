#pragma once
#include "sync/bases/KeptBases.h"
#include "sync/descent/CopyMarks.h"

#include <cstdint>
#include <vector>

namespace Sync {

// Whether a copy whose marks do not reach back to the base, though fewer than a file keeps, is an
// older version of the file put back (a file-sync service's version history) and written over by
// writers of this version: its newest marks down to a state the local wallet holds are no more
// than the writes its counts hold since the base. A write that kept no count (a version that keeps
// only marks) would be one more.
bool writtenOverPutBackVersion(const std::vector<uint64_t>& marks, const CopyMarks& local, uint64_t countedWrites);

// Why the copy's writes since the base cannot all be shown counted, and marked, by a writer of this
// version. An older version's: a version that keeps only marks adds a mark and no count, or leaves the
// counts none; one that keeps counts without their marks leaves the marks unknown; so more of the
// marks newer than the base's than the counts rose since, or a count that rose without its mark.
// Past the marks: the counts show nothing amiss, but the base's mark was pushed out of the kept marks
// by writes since, so whether one of them added a mark without a count cannot be told. Marks begun
// since: fewer marks than a file keeps, each a counted write, none the base's: a write that replaced
// the file whole began them anew, and what was written before it cannot be told; merged as after an
// older version's write, but no line blames one.
enum class UncountedWrites { None, OlderVersion, PastTheMarks, MarksBegunSince };

// Which of those the copy's writes since the base show, judged by its marks and counts alone.
UncountedWrites uncountedWrites(const CopyMarks& copy, const CopyMarks& local, const Descent& descent);

// Only the mark of this link's count in the copy shows a copied home (one writer id, two computers),
// which may have written under this id however this computer left the copy: where an older version
// left that mark unknown (no counts, counts without their marks, or writes it did not count since the
// base), or the marks no longer reach back to the base, a merge can take this computer's own past
// for the other side's change. A known mark proves nothing past writes left uncounted: a version that
// keeps only marks wipes the counts, and the next writer carries forward its own base's, so a copied
// home's count under this id falls back to this computer's last one, mark and all (the marks
// merely reaching back no further than the base's say nothing of that). Not where the copy's counts
// count every write since the base: then no older version wrote it, and no write under this id led
// to it but those its mark shows.
UncountedWrites writerUnchecked(uint64_t writer, const CopyMarks& copy, const CopyMarks& local, const Descent& descent);

// Whether a copied home may have written the copy since the base out of sight, where an older
// version wrote there too: a write since bears no count (a version that keeps only marks wipes the
// counts, and the next writer carries forward those of its own base, which can put this link's count
// back over a copied home's write), or a writer this wallet wrote under, this link's or one it left on
// finding its id shared, counts more than the base did, or a writer the base did not count wrote and
// another wrote since the base too (a copied home's first write under an id it took in place of this
// computer's, whose list of such ids a later write of the older version left out; where only that
// writer wrote since, it is the older version itself, or it wrote the list; so too where it wrote
// last, or where its count is the only one since that rose without its mark: the older version's
// write is then its own, and a writer of this version after it left out no list). Else the older
// version only left counts without their marks, and a copied home's write would show in its count.
bool copiedHomeMayHaveWritten(const CopyMarks& copy, const CopyMarks& local, const Descent& descent, uint64_t writer);

// Whether another computer wrote the copy since the base under a writer id this wallet wrote under
// before it took this link's (it found that id shared): a home copied from it before then writes under
// the old one. A count of such an id that rose since the base is not this computer's own where its
// write's mark is not among the local wallet's, or where it is above this computer's last count there.
bool formerWriterWrote(const CopyMarks& copy, const CopyMarks& local, const Descent& descent, uint64_t writer);

// Whether another computer wrote the copy since the base under an id it took in place of one this
// wallet wrote under (it found that id shared: a home copied from this computer's, or the one this
// was copied from). Its first write under the new id merged what the copied folder held as its own
// new cards, this computer's past among them; a base that holds that write shows it merged here.
bool freshWriterWrote(const CopyMarks& copy, const CopyMarks& local, const Descent& descent);

} // namespace Sync
