#pragma once
#include "sync/api/SyncResult.h"

namespace Sync {

// A run that was cancelled, logged an error or ended by an exception failed, whatever warnings it
// also logged; else one that logged a warning finished with messages.
::SyncResult syncResultCode(bool warningLogged, bool errorLogged, bool cancelled, bool endedByException);

} // namespace Sync
