#pragma once
#include <cstdint>
#include <string>

struct WalletTargetLink;

namespace Sync {

class SyncLocation;

// States of a link within one run; a state only moves away from kLinkHealthy.
enum LinkState : uint32_t {
    kLinkHealthy = 0,
    kLinkFailed = 1,  // failed in this run, tried again in the next
    kLinkSkipped = 2, // skipped for good: switched off after the run
};

// The run's record of one wallet-to-location link, made from the set-up's link when the run starts.
struct SyncLinkInfo {
    std::wstring syncDataFolderName;
    std::wstring walletPath;
    // SyncDirection.
    uint32_t direction = 0;
    std::wstring location;
    // SyncLocationKind of syncLocation.
    uint32_t kind = 0;
    uint32_t state = kLinkHealthy;
    // The set-up's link the record was made from; the run's caller keeps it alive.
    const WalletTargetLink* link = nullptr;
    // Owned by the link's target.
    SyncLocation* syncLocation = nullptr;
    std::wstring name;
};

} // namespace Sync
