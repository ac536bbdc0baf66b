#pragma once
#include <functional>

class QThread;

namespace platformlibposix {

// Runs a block later on a chosen thread. Each call returns at once; the block is copied and kept
// alive until it has run. A block meant for a thread runs only while that thread's Qt event loop
// turns; the main thread's is the application's (a QCoreApplication must exist).
class BlockRunner {
public:
    using Block = std::function<void()>;

    // Calls the block now, on the calling thread.
    static void runBlock(const Block& block);
    // On a new thread of its own.
    static void runBlockInBackground(Block block);
    // On the main thread, without waiting.
    static void runBlockInForeground(Block block);
    // On the given thread, without waiting.
    static void runBlock(Block block, QThread* thread);
    // On the calling thread, after the delay.
    static void runBlock(Block block, double delaySeconds);
};

} // namespace platformlibposix
