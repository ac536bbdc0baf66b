// The shared test kit's folders: a test that leaves files behind or reads another test's settings
// makes every later run unreliable.
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "base/testing/WalletFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

TEST(ScratchFolder, IsRemovedWithReadOnlyFoldersInside)
{
    fs::path kept;
    {
        const ScratchFolder scratch;
        // Copied out of the scope, because the path is needed after the scratch folder object is
        // gone.
        kept = scratch.path();
        EXPECT_EQ(kept, fs::canonical(kept));
        fs::create_directories(kept / "locked" / "inner");
        std::ofstream(kept / "locked" / "inner" / "file") << "x";
        // Without write permission on a folder its entries cannot be deleted by an ordinary user,
        // so the clean-up has to give the permission back first, at both levels.
        fs::permissions(kept / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(kept / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        // Lists the top level alone: neither inner nor file appears.
        EXPECT_EQ(scratch.names(), std::vector<std::string>{"locked"});
        EXPECT_EQ(scratch.filePath("a b"), QString::fromStdString((kept / "a b").string()));
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(PrivateHome, NamesItsOwnFoldersAndPutsTheOldOnesBack)
{
    // Held as a string because the pointer from getenv may not outlive a change to the variable.
    // An unset HOME is treated like an empty one here and in the check at the end.
    const std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    {
        const PrivateHome home;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(name);
            ASSERT_NE(value, nullptr) << name;
            // All five folders are direct children of the same private folder, so removing that
            // one removes them together.
            EXPECT_EQ(fs::path(value).parent_path(), home.folder().path()) << name;
            EXPECT_TRUE(fs::is_directory(value)) << name;
        }
    }
    EXPECT_EQ(std::getenv("HOME") ? std::getenv("HOME") : "", before);
}

TEST(WalletFixture, WritesTheBuildersBytesMakingFoldersOnTheWay)
{
    const WalletFixture wallets;
    walletfixture::WalletDescription wallet(6);
    wallet.categories = {{.name = u"Bank", .id = 1}};
    // The sub folder does not exist yet, so write has to make it before the file.
    const std::wstring path = wallets.write("sub/W.wlt", wallet);
    EXPECT_EQ(path, wallets.file("sub/W.wlt"));
    EXPECT_EQ(bytesOf(path), walletfixture::walletFileBytes(wallet));
}
