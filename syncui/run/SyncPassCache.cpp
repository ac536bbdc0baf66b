/*
 * Hands every caller the same cache, built on the first call.
 */
#include "syncui/run/SyncPassCache.h"

#include "appkit/PassCache.h"

PassCache& syncPassCache()
{
    static PassCache cache;
    return cache;
}
