#pragma once

#include "sync/descent/WriteDigests.h"

#include <cstdint>
#include <optional>

namespace Sync {

class CopyMarks;
class WalletView;

// Whether the local wallet's line lists a read of `write`'s file changed without a mark: a merge
// whose write the local wallet took read that file changed.
bool localsLineReadChanged(const CopyMarks& local, uint64_t write);

// The copy is `write`'s file changed without a mark, just as a merge of the local wallet's line read
// it (the digest of its cards is that read's): a file put back to that state. Answers its cards as
// read; none where it is not so, or cannot be shown.
std::optional<WriteDigests> copyAsLocalsLineRead(WalletView& remote, const CopyMarks& local, uint64_t write);

} // namespace Sync
