#include "sync/cloudwallet/CloudWalletKeyCache.h"

namespace Sync {

namespace {
// A static object: its buffers are wiped by their destructors at exit.
CloudWalletKeyCache::Entry g_cache;
} // namespace

CloudWalletKeyCache::Entry CloudWalletKeyCache::get() { return g_cache; }

void CloudWalletKeyCache::set(const ByteBuffer& passwordBytes, const ByteBuffer& key)
{
    ByteBuffer::assign(g_cache.passwordBytes, passwordBytes);
    ByteBuffer::assign(g_cache.key, key);
}

void CloudWalletKeyCache::clear()
{
    g_cache.passwordBytes.clear();
    g_cache.key.clear();
}

} // namespace Sync
