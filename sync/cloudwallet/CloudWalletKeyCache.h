#pragma once
#include "base/ByteBuffer.h"

namespace Sync {

// The last key unlocked with the built-in password of wallets without one, so that opening such
// a wallet again runs no key derivation. Used by one thread at a time; wiped at exit.
class CloudWalletKeyCache {
public:
    struct Entry {
        ByteBuffer passwordBytes;
        ByteBuffer key;
    };
    static Entry get();
    static void set(const ByteBuffer& passwordBytes, const ByteBuffer& key);
    static void clear();
};

} // namespace Sync
