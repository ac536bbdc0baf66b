#pragma once
#include <cstdint>

namespace Sync {

class CopyMarks;
struct DescentEvidence;

// Whether the writer counts of these marks name `mark` as a write of `writer` (its newest count's, or
// one below it).
bool countsName(const CopyMarks& marks, uint64_t writer, uint64_t mark);

// Whether another wallet that held this one as it was after a sync of this link's that reached this
// wallet alone wrote the copy since: the copy carries that write's mark (`writer` is this link's),
// which no location was given, and no later state of this wallet, so a wallet holding it wrote there;
// the copy holds a write this wallet lacks. That wallet was copied from this one (or from this
// computer's home folder) after that write, or this wallet was put back from a backup taken before it:
// a card added here before the copy and deleted here since reads as that wallet's own. `evidence` is
// the last sync's record: the write it names as the copy left at the location reached it; and where
// that copy kept no counts (a version that keeps only marks wrote it), its writes go uncounted.
bool copiedElsewhereSyncedSince(const CopyMarks& local, const CopyMarks& copy, const DescentEvidence& evidence);

} // namespace Sync
