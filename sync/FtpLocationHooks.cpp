/*
 * Holds the one set of FTP hooks the whole program shares; installing replaces the set, and
 * releasing connections without a hook does nothing.
 */
#include "sync/FtpLocationHooks.h"

namespace Sync {

namespace {

FtpLocationHooks& installedHooks()
{
    static FtpLocationHooks hooks;
    return hooks;
}

} // namespace

void setFtpLocationHooks(FtpLocationHooks hooks) { installedHooks() = std::move(hooks); }

const FtpLocationHooks& ftpLocationHooks() { return installedHooks(); }

void releaseAllFtpConnections()
{
    if (installedHooks().releaseAllConnections)
        installedHooks().releaseAllConnections();
}

} // namespace Sync
