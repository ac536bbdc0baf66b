// Another user who may change every entry of a folder the user writes into (mode 0777, not
// sticky) swaps links in for the names of the file service's temporaries at each step of their
// life: nothing outside the folder is written, emptied or removed, and the file the user meant to
// write never becomes the other user's link.
#include "base/testing/SharedFolderAttack.h"
#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "base/posix/PosixFileSystem.h"
#include "base/posix/TemporaryNames.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

namespace {

using cpplib::TCRefPtr;

std::string contentOf(const std::wstring& path)
{
    std::ifstream in(wideToUtf8String(path.c_str()), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeAll(const std::wstring& path, const std::string& content)
{
    std::ofstream(wideToUtf8String(path.c_str()), std::ios::binary) << content;
}

struct NamedTemporariesOnly {
    NamedTemporariesOnly() { platformlibposix::PosixFileSystem::useNamedTemporariesOnly(true); }
    ~NamedTemporariesOnly() { platformlibposix::PosixFileSystem::useNamedTemporariesOnly(false); }
};

// What the user does in the shared folder; `target` is the file meant to be written.
struct Operation {
    const char* what;
    const char* target;
    bool targetExists;
    std::function<bool(SharedFolderAttack&)> run;
    // The content the target has when the operation succeeded.
    const char* written;
};

bool replace(const std::wstring& target, const std::string& content)
{
    ReplacementFile file(target.c_str());
    return file.file() && file.write(content.data(), content.size()) && file.replaceTarget();
}

const Operation kOperations[] = {
    {"a replacement of an existing file", "wallet.wlt", true,
     [](SharedFolderAttack& attack) { return replace(attack.shared("wallet.wlt"), "new wallet"); }, "new wallet"},
    {"a replacement that makes a new file", "export.txt", false,
     [](SharedFolderAttack& attack) { return replace(attack.shared("export.txt"), "new export"); }, "new export"},
    {"a replacement with named temporaries", "wallet.wlt", true,
     [](SharedFolderAttack& attack) {
         NamedTemporariesOnly named;
         return replace(attack.shared("wallet.wlt"), "new wallet");
     },
     "new wallet"},
    {"a replacement given up after it was named", "wallet.wlt", true,
     [](SharedFolderAttack& attack) {
         TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
         NamedTemporariesOnly named;
         ReplacementFile file(attack.shared("wallet.wlt").c_str());
         return file.file() && file.write("unwanted", 8) && false;
     },
     nullptr},
    {"a copy over an existing file", "wallet.wlt", true,
     [](SharedFolderAttack& attack) {
         writeAll(attack.shared("source"), "copied wallet");
         return GetPlatform()->getFileSystem()->copyFile(attack.shared("source").c_str(),
                                                         attack.shared("wallet.wlt").c_str(), true);
     },
     "copied wallet"},
};

class SharedFolderAttackTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!SharedFolderAttack::possible())
            GTEST_SKIP() << "becoming another user takes root";
    }
};

} // namespace

TEST_F(SharedFolderAttackTest, LinksSwappedInAtEveryStepOfATemporaryDestroyNothingOutsideTheFolder)
{
    for (const Operation& operation : kOperations) {
        // Step 0 strikes at every step; then at each single step until the operation takes no more.
        for (int step = 0;; ++step) {
            SharedFolderAttack attack;
            attack.leaveAlone({operation.target, "source"});
            if (operation.targetExists)
                writeAll(attack.shared(operation.target), "old content");
            attack.strikeAt(step);
            const bool done = operation.run(attack);
            attack.stop();
            const std::string where = std::string(operation.what) + ", striking at step " + std::to_string(step);
            ASSERT_FALSE(attack.failedToStrike()) << where;
            EXPECT_TRUE(attack.victimIntact()) << where;
            EXPECT_FALSE(SharedFolderAttack::isLink(attack.shared(operation.target))) << where;
            const std::string content = contentOf(attack.shared(operation.target));
            if (done && operation.written) {
                EXPECT_EQ(content, operation.written) << where;
            } else if (operation.targetExists) {
                EXPECT_EQ(content, "old content") << where;
            }
            if (step > 0 && attack.steps() < step)
                break;
        }
    }
}

TEST_F(SharedFolderAttackTest, AnotherUsersLinkAtTheTargetIsReplacedOrRemovedNeverFollowed)
{
    SharedFolderAttack attack;
    ASSERT_TRUE(attack.plantLink("export.txt"));
    ASSERT_TRUE(replace(attack.shared("export.txt"), "the export"));
    EXPECT_FALSE(SharedFolderAttack::isLink(attack.shared("export.txt")));
    EXPECT_EQ(contentOf(attack.shared("export.txt")), "the export");

    ASSERT_TRUE(attack.plantLink("old.txt"));
    EXPECT_TRUE(GetPlatform()->getFileSystem()->deleteFile(attack.shared("old.txt").c_str()));
    EXPECT_FALSE(SharedFolderAttack::isLink(attack.shared("old.txt")));
    EXPECT_TRUE(attack.victimIntact());

    // The user's own link is followed: the file it leads to is the one replaced.
    writeAll(attack.shared("real.wlt"), "old wallet");
    ASSERT_EQ(symlink("real.wlt", wideToUtf8String(attack.shared("wallet.wlt").c_str()).c_str()), 0);
    ASSERT_TRUE(replace(attack.shared("wallet.wlt"), "new wallet"));
    EXPECT_TRUE(SharedFolderAttack::isLink(attack.shared("wallet.wlt")));
    EXPECT_EQ(contentOf(attack.shared("real.wlt")), "new wallet");
}

TEST_F(SharedFolderAttackTest, AHeldWalletGivenATemporarysNameIsLeftAsItIsByTheNextExport)
{
    SharedFolderAttack attack;
    const std::string wallet(100000, 'w');
    writeAll(attack.shared("wallet.wlt"), wallet);
    TCRefPtr<cpplib::FileStream> held = GetPlatform()->getFileSystem()->openStream(
        attack.shared("wallet.wlt").c_str(), cpplib::OpenAccess::ReadWrite, cpplib::OpenShare::None,
        cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    ASSERT_TRUE(held && held->lock());
    const std::string temporary = platformlibposix::temporaryName("WLT");
    ASSERT_TRUE(attack.renameEntry("wallet.wlt", temporary.c_str()));

    // Making the export's temporary looks for what killed processes left in the folder.
    EXPECT_TRUE(replace(attack.shared("export.txt"), "the export"));
    EXPECT_EQ(contentOf(attack.shared("export.txt")), "the export");
    EXPECT_TRUE(contentOf(attack.shared(temporary.c_str())) == wallet)
        << "the wallet is kept under the name it was given";
    held->close();
}
