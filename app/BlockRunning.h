#pragma once
#include <functional>

// Runs a block on a new background thread, or queues it to the main thread without waiting; the
// queued block also runs inside nested (modal) event loops.
void runBlockInBackground(std::function<void()> block);
void runBlockInForeground(std::function<void()> block);
