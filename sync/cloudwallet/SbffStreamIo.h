#pragma once
#include "base/FileSystem.h"

#include <cstdint>

namespace Sync {

// Whole reads and writes on a stream. A failed call gives the stream's error negated (-EIO when
// it reports none); a read that ends early is `shortReadCode`, a write that ends early a write
// failure, since either would leave bytes the caller never sees.
int32_t readExactly(cpplib::FileStream& stream, void* buffer, size_t length, int32_t shortReadCode);
int32_t writeExactly(cpplib::FileStream& stream, const void* buffer, size_t length);
// The stream's last error negated, -EIO when it reports none.
int32_t streamFailure(cpplib::FileStream& stream);

} // namespace Sync
