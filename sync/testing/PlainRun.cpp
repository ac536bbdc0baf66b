/*
 * Hands every caller the same static run, built on first call.
 */
#include "sync/testing/PlainRun.h"

namespace synctesting {

const Sync::RunLocations& plainRun()
{
    static const Sync::FtpViews noFtpViews;
    static const Sync::RunLocations run{noFtpViews, {}};
    return run;
}

} // namespace synctesting
