/*
 * Checks on a small mounted file system that the cause reported for a failed wallet write follows
 * the disk's state: room to write, then full, then read-only.
 */
#include "sync/views/WriteFailure.h"

#include "base/testing/ScratchFolder.h"
#include "sync/log/SyncTexts.h"
#include "sync/testing/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using synctesting::SmallFileSystem;

TEST(WriteFailure, TheFileSystemSaysWhy)
{
    const std::string why = SmallFileSystem::unavailableReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    ScratchFolder scratch;
    SmallFileSystem disk(scratch.path() / "disk", 256 * 1024);
    ASSERT_TRUE(disk.mounted());
    // No wallet exists at this path, as the emptiness check below shows: the cause is asked for a
    // file yet to be written.
    const std::wstring wallet = scratch.file("disk/Home.wlt");
    // Room to write: the cause lies elsewhere, and the small file written to find out is gone.
    EXPECT_EQ(Sync::writeFailureCause(wallet), L"");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path() / "disk"));
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(Sync::writeFailureCause(wallet), Sync::platformErrorText(ENOSPC));
    disk.release();
    ASSERT_TRUE(disk.makeReadOnly());
    EXPECT_EQ(Sync::writeFailureCause(wallet), Sync::platformErrorText(EROFS));
}
