#pragma once
#include "base/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Sync {

// Receives a zlib stream's bytes in order; a non-zero result stops the deflate with that result.
using DeflateSink = std::function<int32_t(const uint8_t* data, size_t length)>;

// Deflates everything the input holds into one zlib stream at zlib's default level, the way
// parallel gzip tools do: the input is cut into chunks deflated side by side on up to `workers`
// threads, each primed with the 32 KiB before it, and joined in order behind the zlib header with
// the Adler-32 of the whole at the end. At most two chunks per worker are held at once. Results:
// 0, the sink's result, 8006 when zlib fails, or a read failure as the negated platform error.
// However it ends, the workers have stopped when it returns.
int32_t deflateInParallel(cpplib::FileStream& input, const DeflateSink& sink, unsigned workers);

// The threads worth giving a deflate here: the processors this process may run on, from 2 to 16
// (past that, encrypting and writing the blocks on one thread is the slower side).
unsigned deflateWorkerCount();

} // namespace Sync
