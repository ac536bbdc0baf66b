/*
 * Forwards both calls to the base library's block runner, handing the block over by move.
 */
#include "app/BlockRunning.h"

#include "base/posix/BlockRunner.h"

void runBlockInBackground(std::function<void()> block)
{
    platformlibposix::BlockRunner::runBlockInBackground(std::move(block));
}

void runBlockInForeground(std::function<void()> block)
{
    platformlibposix::BlockRunner::runBlockInForeground(std::move(block));
}
