#pragma once
#include "base/FileSystem.h"

#include <cstdint>

namespace DBWallet {

// Block `number` of the file, read or written whole at its offset; short transfers are retried.
[[nodiscard]] uint32_t readRawBlock(cpplib::FileStream& stream, uint32_t number, uint8_t* buffer);
// `count` adjacent blocks from `number` on, in one read.
[[nodiscard]] uint32_t readRawBlocks(cpplib::FileStream& stream, uint32_t number, uint32_t count, uint8_t* buffer);
[[nodiscard]] uint32_t writeRawBlock(cpplib::FileStream& stream, uint32_t number, const uint8_t* buffer);
// `count` adjacent blocks from `number` on, in one write.
[[nodiscard]] uint32_t writeRawBlocks(cpplib::FileStream& stream, uint32_t number, uint32_t count,
                                      const uint8_t* buffer);

} // namespace DBWallet
