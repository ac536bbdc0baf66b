// An upgrade writes its new wallet only through the temporary file the file system made for it:
// a link another user plants under the temporary's name, before or after it is made, is neither
// written through nor renamed over the wallet. The upgraded wallet keeps the old file's mode.
#include "base/testing/ScratchFolder.h"
#include "base/testing/SharedFolderAttack.h"
#include "walletdb/tests/WalletTestSupport.h"
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"

#include "base/UnicodeConversions.h"
#include "base/posix/PosixFileSystem.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace DBWallet;
using namespace upgradetest;

namespace {

// Upgrades version 11 wallets to 13 while symbolic links are put in the temporary file's place,
// then checks the wallet, its mode and the file the links point to. The fixture builds the old
// wallet and the victim file, runs the upgrade and compares bytes afterwards; two of its tests
// first set static switches of PosixFileSystem, which TearDown puts back. SwappingPlatform
// supplies a file system that makes the swap just ahead of the move. The last test does without
// the fixture and sets up a new wallet for each step it disturbs.
const wchar_t* const kSafetyPassword = L"upgrade me";

std::string utf8(const std::wstring& path) { return wideToUtf8String(path.c_str()); }

// Uses lstat so that a link at the path is not followed. The mask drops the file type bits,
// turning 0100640 into 0640; if lstat fails, the zeroed struct gives 0.
mode_t modeOf(const std::wstring& path)
{
    struct stat status = {};
    lstat(utf8(path).c_str(), &status);
    return status.st_mode & 07777;
}

std::string fixedNamePart() { return "PLANTEDPLANT"; }

// Moves the temporary away and leaves a link to `victim` in its place just before the rename.
class SwappingFileSystem : public platformlibposix::PosixFileSystem {
public:
    explicit SwappingFileSystem(std::wstring victim) : m_victim(std::move(victim)) {}
    // The base class gets the same file objects as before, but the name now leads to the link. The
    // flag is true only if both the rename and the symlink worked, so a test can tell a refused
    // swap from one that did not take place.
    bool moveFileObject(const cpplib::TCRefPtr<cpplib::File>& from, const cpplib::TCRefPtr<cpplib::File>& to) override
    {
        wchar_t path[1024] = {};
        from->getPath(path, 1024);
        const std::string name = utf8(path);
        swapped = ::rename(name.c_str(), (name + ".moved").c_str()) == 0 &&
                  symlink(utf8(m_victim).c_str(), name.c_str()) == 0;
        return PosixFileSystem::moveFileObject(from, to);
    }
    bool swapped = false;

private:
    std::wstring m_victim;
};

class SwappingPlatform : public platformlibposix::PosixPlatform {
public:
    explicit SwappingPlatform(std::wstring victim) : files(new SwappingFileSystem(std::move(victim))) {}
    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return files; }
    // Keeps the concrete type, so the test can read the swapped flag after the upgrade.
    cpplib::TCRefPtr<SwappingFileSystem> files;
};

class UpgradeFileSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeOlderCopy(folder.file("scratch.wlt"), path, 11, kSafetyPassword,
                       [](Wallet& wallet) { wallettest::addCategory(wallet, L"Everything"); });
        std::filesystem::remove(folder.file("scratch.wlt"));
        // The text has no newline and must match the 21 bytes listed in
        // expectOldWalletAndVictimIntact.
        std::ofstream(utf8(victim)) << "the victim's own file";
        original = bytesOf(path);
    }
    // The switches are static and would carry over into later tests; gtest runs this even after a
    // fatal failure in the test body.
    void TearDown() override
    {
        platformlibposix::PosixFileSystem::replaceTemporaryNamePart(nullptr);
        platformlibposix::PosixFileSystem::useNamedTemporariesOnly(false);
    }

    // Stops at the first step that does not return RESULT_OK and passes its code on. The upgrader
    // is destroyed on return, so callers look at the files after it has let go of them.
    uint32_t upgrade(cpplib::PlatformFactory* platform)
    {
        WalletUpgrader upgrader(platform, 13);
        uint32_t code = upgrader.open(path.c_str(), nullptr);
        if (code == RESULT_OK)
            code = upgrader.providePassword(kSafetyPassword);
        WalletUpgrader::CardNameList failed;
        return code == RESULT_OK ? upgrader.upgrade(&failed) : code;
    }
    void expectOldWalletAndVictimIntact()
    {
        EXPECT_EQ(bytesOf(path), original);
        // Checked apart from the contents, because a link leading to a file with the same bytes
        // could pass a comparison alone.
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::path(path)));
        EXPECT_EQ(bytesOf(victim), (std::vector<uint8_t>{'t', 'h', 'e', ' ', 'v', 'i', 'c', 't', 'i', 'm', '\'',
                                                         's', ' ', 'o', 'w', 'n', ' ', 'f', 'i', 'l', 'e'}));
    }

    // Must stay ahead of path and victim, whose initializers call it.
    ScratchFolder folder;
    std::wstring path = folder.file("old.wlt");
    std::wstring victim = folder.file("victim");
    std::vector<uint8_t> original;
};

} // namespace

TEST_F(UpgradeFileSafety, TheUpgradedWalletKeepsTheOldFilesMode)
{
    for (mode_t mode : {0600u, 0640u}) {
        // The first pass leaves an upgraded wallet, so the old bytes are written back for the
        // second mode.
        std::ofstream(utf8(path), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(original.data()), std::streamsize(original.size()));
        chmod(utf8(path).c_str(), mode);
        // Under this mask a file created with 0666 would get 0644, which matches neither tested
        // mode, so a match shows the mode was carried over. The mask belongs to the whole process
        // and is restored before an ASSERT can leave the test.
        const mode_t mask = umask(022);
        const uint32_t code = upgrade(GetPlatform());
        umask(mask);
        ASSERT_EQ(code, RESULT_OK);
        EXPECT_EQ(modeOf(path), mode);
        Wallet upgraded(13);
        ASSERT_EQ(openWalletFile(upgraded, path), RESULT_OK);
        EXPECT_EQ(upgraded.getDatabaseVersion(), 13u);
    }
}

TEST_F(UpgradeFileSafety, ALinkPlantedUnderEveryTemporaryNameFailsTheUpgradeCleanly)
{
    platformlibposix::PosixFileSystem::replaceTemporaryNamePart(fixedNamePart);
    // With the name part fixed, the temporary's name is known beforehand, and trying again leads
    // to the same taken name.
    ASSERT_EQ(symlink(utf8(victim).c_str(), utf8(folder.file("WLTPLANTEDPLANT.tmp")).c_str()), 0);
    EXPECT_NE(upgrade(GetPlatform()), RESULT_OK);
    expectOldWalletAndVictimIntact();
}

TEST_F(UpgradeFileSafety, ALinkSwappedInBeforeTheRenameFailsTheUpgradeCleanly)
{
    // An anonymous temporary has no name to swap before the rename itself.
    platformlibposix::PosixFileSystem::useNamedTemporariesOnly(true);
    SwappingPlatform platform(victim);
    EXPECT_EQ(upgrade(&platform), DBW_ERR_COPYFAILED);
    // Shows that the link really was in place, so the error code above comes from a run with the
    // swap made.
    EXPECT_TRUE(platform.files->swapped);
    expectOldWalletAndVictimIntact();
}

TEST(UpgradeInASharedFolder, LinksSwappedInAtEveryStepDestroyNothingAndNeverBecomeTheWallet)
{
    if (!SharedFolderAttack::possible())
        GTEST_SKIP() << "becoming another user takes root";
    // Step 0 strikes at every step; then at each single step until the upgrade takes no more.
    for (int step = 0;; ++step) {
        SharedFolderAttack attack;
        const std::wstring wallet = attack.shared("old.wlt");
        writeOlderCopy(attack.shared("scratch.wlt"), wallet, 11, kSafetyPassword,
                       [](Wallet& older) { wallettest::addCategory(older, L"Everything"); });
        // Removed before the strikes are set, so the upgrade starts with just the old wallet from
        // this setup.
        std::filesystem::remove(attack.shared("scratch.wlt"));
        const std::vector<uint8_t> original = bytesOf(wallet);
        attack.leaveAlone({"old.wlt"});
        attack.strikeAt(step);
        uint32_t code = RESULT_OK;
        {
            WalletUpgrader upgrader(GetPlatform(), 13);
            code = upgrader.open(wallet.c_str(), nullptr);
            if (code == RESULT_OK)
                code = upgrader.providePassword(kSafetyPassword);
            WalletUpgrader::CardNameList failed;
            if (code == RESULT_OK)
                code = upgrader.upgrade(&failed);
        }
        // Called after the upgrader is gone and before the checks, so they look at a folder that
        // is no longer being changed.
        attack.stop();
        // A strike that could not be made would let the checks below pass without testing
        // anything.
        ASSERT_FALSE(attack.failedToStrike()) << step;
        EXPECT_TRUE(attack.victimIntact()) << step;
        ASSERT_FALSE(SharedFolderAttack::isLink(wallet)) << step;
        // Either outcome is accepted, but nothing between: a success must open at version 13, and
        // a failure must leave the old bytes.
        if (code == RESULT_OK) {
            Wallet upgraded(13);
            ASSERT_EQ(openWalletFile(upgraded, wallet), RESULT_OK) << step;
            EXPECT_EQ(upgraded.getDatabaseVersion(), 13u) << step;
        } else {
            EXPECT_EQ(bytesOf(wallet), original) << step;
        }
        // If the upgrade takes 7 steps, runs 1 to 7 each disturb one, and run 8 sees 7 < 8 and
        // ends the loop.
        if (step > 0 && attack.steps() < step)
            break;
    }
}
