#pragma once
#include <cstdint>

namespace Sync {

// Status codes of the cloud wallet file: 0 success, a negated platform error number, or one of
// these. Wallet database codes pass through from a store.
enum CloudWalletCode : int32_t {
    kCloudWalletOk = 0,
    // The container.
    kUnexpectedSection = 8001, // also: a header value out of range, no password bytes
    kContainerTooNew = 8002,
    kNoKey = 8003,
    kDecryptFailed = 8004,
    kInflateFailed = 8005,
    kDeflateFailed = 8006,
    kEncryptFailed = 8007,
    kNoRandomBytes = 8008,
    kWrongPassword = 8009,
    kNoNewKey = 8010,
    // The sectioned format.
    kSbffNoSectionOpen = 9001,
    kSbffBadHeader = 9002,
    kSbffWrongType = 9003,
    kSbffBadWrite = 9004,
    kSbffTooLong = 9005,
    kSbffBadText = 9006,
};

} // namespace Sync
