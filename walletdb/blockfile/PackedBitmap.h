#pragma once
#include "base/ByteBuffer.h"

#include <cstdint>

namespace DBWallet {

// Pictures of the oldest wallet files are packed device-independent bitmaps: the bitmap header,
// its palette and the pixels, without the file header of a BMP file.

// Whether the picture data is such a bitmap; data that begins with 0xFF is kept as it is.
bool isPackedBitmap(const ByteBuffer& picture);

// The BMP file of a packed bitmap: the 14-byte file header ("BM", the file size, 0 and the
// offset of the pixels) followed by the bitmap's bytes. Header fields that the data is too
// short to hold count as 0. 12 when the buffer cannot be had.
[[nodiscard]] uint32_t bmpFromPackedBitmap(const ByteBuffer& bitmap, ByteBuffer& bmp);

} // namespace DBWallet
