#pragma once
#include <cstdint>

namespace Sync {

// The numbered sync messages of the cloud wallet views and locations.
enum CloudSyncMessage : uint32_t {
    kMsgCannotFormatCounter = 104,
    kMsgCannotUpdateCloudWallet = 205,
    kMsgCannotExtractWallet = 211,
    kMsgWalletConverted = 228,
    kMsgDeviceShouldBeUpgraded = 229,
    kMsgUploadRefusedNewer = 231,
    kMsgUploadFailed = 232,
    kMsgUploadRevoked = 233,
    kMsgDownloadFailed = 234,
    kMsgDownloadRevoked = 235,
    kMsgLocationRevoked = 236,
    kMsgLocationUnreachable = 237,
};

} // namespace Sync
