#pragma once
#include "sync/contents/SyncTypes.h"

#include <cstddef>
#include <cstdint>

namespace Sync {

// The fields of a wallet's settings record that sync reads or takes from the other wallet, by
// byte offset (little-endian).
namespace SettingsFields {
constexpr size_t kVersion = 2; // u16: the file-format version
constexpr size_t kWord4 = 4;   // u16
constexpr size_t kFlags = 12;  // 8 bytes, beginning with the u16 flag word
constexpr size_t kFlagsSize = 8;
constexpr uint16_t kFlagKeptPerWallet = 0x80;
constexpr uint16_t kFlagNoPassword = 0x40;
constexpr size_t kKeyData = 36; // 40 bytes, taken only between wallets of version 12 or older
constexpr size_t kKeyDataSize = 40;
constexpr size_t kWord76 = 76;         // u32
constexpr size_t kEncryptionType = 82; // signed 16-bit
// The time the file was made (8 bytes) and a random number (4): the file's own identity.
constexpr size_t kCreationStamp = 84;
constexpr size_t kCreationStampSize = 12;
constexpr size_t kPasswordTime = 96;  // u32: when the password was set, seconds since 1970 (UTC)
constexpr size_t kPasswordData = 100; // 64 bytes
constexpr size_t kPasswordDataSize = 64;
constexpr size_t kWord164 = 164; // u16

inline uint16_t get16(const SettingsRecord& record, size_t offset)
{
    return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}

inline void set16(SettingsRecord& record, size_t offset, uint16_t value)
{
    record[offset] = static_cast<uint8_t>(value);
    record[offset + 1] = static_cast<uint8_t>(value >> 8);
}
} // namespace SettingsFields

} // namespace Sync
