#pragma once
class PassCache;

// The passwords of the wallets a sync run closed, by file URL: the run's thread reads a copy
// taken as it starts, and each wallet opened again afterwards is handed its own. Main thread only.
PassCache& syncPassCache();
