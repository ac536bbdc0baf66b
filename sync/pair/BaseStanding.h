#pragma once
#include "sync/descent/CopyMarks.h"

#include <cstdint>
#include <optional>

namespace Sync {

class WalletView;
struct ChosenBase;
struct Descent;
struct MergingPair;
struct OpenedPair;

// Whether the chosen base stays in force for the merge, why not where it does not (told in the log),
// and the copy as read.
struct BaseStanding {
    // A side restored from a file older than the last sync left.
    bool localOlder = false, remoteOlder = false;
    // The copy never saw this computer's last upload there, or the base holds no record of it.
    bool missedOurUpload = false;
    // A first sync of wallets that share a past no kept base holds (told once the merge shows the
    // sides differed), and of those, copies made by hand that no sync ever wrote.
    bool sharedPastUnkept = false, handMadePair = false;
    // The password key both sides had at the last sync, where the base was dropped (0: the base's own).
    uint64_t agreedPasswordKey = 0;
    CopyMarks remoteMarks;
    uint32_t readCounts[2] = {0, 0};
    // Another computer wrote the copy since this one last saw the location.
    bool readNewCopy = false;
    // A writer that adds no mark changed the copy since its newest write.
    bool copyChanged = false;
    // Or may have: that write kept no commit count (an older version's), so nothing shows the copy
    // still holds just that write's cards.
    bool copyUnproven = false;
    // The changed copy's newest write and its cards as read: both files' writes list that read.
    std::optional<LineReads::Read> lineRead;
    // Those cards as read, which the local wallet's write keeps: a later first sync with no record (the
    // link re-added) finds them in the copy's line.
    std::optional<WriteDigests> asRead;
};

// Weighs the chosen base against the sides: drops it where it cannot be trusted, and says why.
BaseStanding weighBase(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen);

// Tells why the merge runs without a base in force, or that one holds doubts; true where a first
// sync's wallets share a past no kept base holds.
bool tellStandingOfBase(MergingPair& pair, const OpenedPair& opened, const Descent& descent,
                        const BaseStanding& standing);

// Whether both sides hold a card of one id: wallets with a past in common, whatever their marks.
bool shareACard(WalletView& local, WalletView& remote);

// Whether the local wallet was made with the copy's own data key: one wallet, copied by other means,
// whose shared cards one side may all have deleted since (the local wallet may hold none).
bool madeWithOneKey(WalletView& local, WalletView& remote);

// Whether a sync ever wrote either side (its marks, or counts an older version kept without them): a
// wallet copied by hand and never synced has no past elsewhere but the copy itself.
bool writtenBySync(WalletView& local, WalletView& remote);

} // namespace Sync
