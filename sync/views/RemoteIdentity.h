#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Sync {

class WalletView;

// Which wallet at a location a last-sync copy was made with, kept beside the copy in the sync data
// folder ("<wallet>.lastsync.identity"): the file's own stamp, which its settings record got when
// the file was made (the time and a random number), and a key-ring wallet's data key id, which
// every copy of the wallet shares and no other wallet has.
struct RemoteIdentity {
    // The creation stamp as hexadecimal text; empty when the record has none.
    std::string fileStamp;
    uint32_t keyType = 0;
    // The id of the data key of a key-ring wallet (key type 2); 0 otherwise.
    uint64_t keyId = 0;
    // Where the wallet was, as the location names it.
    std::wstring location;
    // The mark of the copy this computer last wrote or read there (CopyMarks), and when (seconds
    // since 1970); 0 when it had none.
    uint64_t copyMark = 0;
    int64_t copyTime = 0;
    // The local wallet at the link's path, told the same way (its stamp, key type and data key id);
    // unknown in a record made before these were kept.
    bool knowsLocal = false;
    std::string localFileStamp{};
    uint32_t localKeyType = 0;
    uint64_t localKeyId = 0;

    static RemoteIdentity of(WalletView& remote);
    void noteLocal(WalletView& local);
    std::string toText() const;
    // Nothing for a text that is not one toText made.
    static std::optional<RemoteIdentity> fromText(const std::string& text);
};

// Whether the remote is the wallet the last-sync copy (`base`, open) was made with, so that a
// three-way merge against the copy is sound. With a record, only what it says counts: the same file
// stamp or the same data key. Without one (a copy from before records were kept, or a record lost
// or damaged), a copy this sync just made (`baseIsNew`: a first sync) is no evidence either way, but
// the data keys are: a key-ring remote whose data key is not the local wallet's (`local`, open) is
// another wallet, since every copy of one wallet shares its key, unless the local wallet holds
// nothing yet (made to take in the location's copy: a cloud drive's never makes the local wallet).
// An older copy's own data key, which every sync gives it from the pair, must be the remote's; a
// copy of wallets without a key ring is judged by a card or category in common, so an empty one
// proves nothing.
bool isSameWallet(const std::optional<RemoteIdentity>& recorded, const RemoteIdentity& now, WalletView& local,
                  WalletView& base, bool baseIsNew, WalletView& remote);

// Whether the local wallet at the link's path (open) is the one the last-sync copy (`base`, open)
// was made with, judged as the remote is: the recorded stamp or data key; without a record of the
// local wallet, the copy's own data key, which every sync gives it from the pair. A wallet whose
// marks show it holds the last sync's write here (`heldLastWrite`) is that wallet, whatever became
// of its stamp; a first sync (`baseIsNew`) knows nothing to hold against it. Another wallet put at
// the path (the linked one renamed or moved) must not be merged three ways against the copy, nor
// give the location its password, unasked.
bool isSameLocalWallet(const std::optional<RemoteIdentity>& recorded, WalletView& local, WalletView& base,
                       bool baseIsNew, bool heldLastWrite);

} // namespace Sync
