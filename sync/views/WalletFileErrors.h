#pragma once
#include <cstdint>

namespace Sync {

class WalletView;

// The wallet engine's codes that a wallet file's view gives a message of its own.
namespace WalletFileCode {
constexpr uint32_t kInvalidFile = 3;
constexpr uint32_t kNotAWallet = 5;
constexpr uint32_t kNoCardSpace = 10;
constexpr uint32_t kInUse = 22;
constexpr uint32_t kNothingToCompact = 25;
constexpr uint32_t kEmptyFile = 38;
constexpr uint32_t kNewerFile = 41;
constexpr uint32_t kNoSuchCard = 46;
constexpr uint32_t kWrongPassword = 49;
constexpr uint32_t kOlderFile = 52;
constexpr uint32_t kBadFileName = static_cast<uint32_t>(-3);
} // namespace WalletFileCode

// The engine's open flags of a wallet file: read-write, and read-only source.
constexpr uint32_t kOpenReadWriteFlags = 4;
constexpr uint32_t kOpenSourceFlags = 13;

// The engine's codes are unsigned; the exceptions carry them signed.
inline int32_t signedCode(uint32_t code) { return static_cast<int32_t>(code); }

// The file holds no wallet at all: invalid, not a wallet, or empty.
bool isInvalidFile(uint32_t code);
// Codes by which the engine says that what it read is not what a wallet holds: a broken header,
// block, section or record, a missing record or category table, keys that do not fit together.
bool isDamageCode(int32_t code);

// The file is no wallet the engine can read: damage, naming the place and what to do.
[[noreturn]] void throwNotAWallet(WalletView& side);
// The engine's code of damage as the wallet's damage, naming its place.
[[noreturn]] void throwDamaged(WalletView& side, uint32_t code);

} // namespace Sync
