#include "program/ProgramServices.h"
#include "AppTestSupport.h"
#include "appkit/services/PasswordGeneratorService.h"
#include "appkit/services/SyncEngineService.h"
#include "appkit/services/SyncWindowsService.h"
#include "base/testing/ScratchFolder.h"
#include "program/tests/support/SavedSetUp.h"
#include "sync/FolderTarget.h"
#include "sync/TandrelSyncContext.h"

#include <gtest/gtest.h>

namespace {

class ProgramServicesTest : public ::testing::Test {
protected:
    void SetUp() override { resetApplicationState(); }
    void TearDown() override { resetApplicationState(); }
};

} // namespace

// Each service the shell is handed answers as its subsystem does, not as a stand-in.
TEST_F(ProgramServicesTest, EachServiceAnswersFromItsSubsystem)
{
    ProgramServices services;
    const ShellServices shell = services.shell();

    QString memoryAid;
    ErrorObject error;
    EXPECT_FALSE(shell.passwordGenerator.generatePasswordFromPreferences(&memoryAid, &error).isEmpty());
    EXPECT_FALSE(shell.syncWindows.isSyncing());
    EXPECT_NE(dynamic_cast<SyncLocations*>(&shell.syncLocations), nullptr);
    EXPECT_NE(dynamic_cast<InformationWindows*>(&shell.informationWindows), nullptr);
    EXPECT_NE(dynamic_cast<NightjarCrashReporter*>(&shell.crashReporter), nullptr);
    EXPECT_NE(dynamic_cast<FillgateLogin*>(&shell.fillgate), nullptr);

    Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);
    shell.syncEngine.onSoftwareUpdate();
    EXPECT_NE(Sync::TandrelSyncContext::instance().getSoftwareUpdateTime(), 0u) << "the cloud wallets' grace period";
    Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);
}

// The security manager reads the links the sync windows saved.
TEST_F(ProgramServicesTest, TheSyncEngineReadsTheSavedLinksOfAWallet)
{
    ProgramServices services;
    ScratchFolder dir;
    const QString wallet = QString::fromStdWString(dir.file("Home.wlt"));
    ASSERT_TRUE(
        saveTwoWayLink(std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), "Copies"), wallet));

    const std::unique_ptr<SyncLinksView> saved = services.shell().syncEngine.savedSyncLinks();
    ASSERT_TRUE(saved);
    const std::vector<SyncLinkView> links = saved->linksOfWallet(wallet);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].direction, 0);
    EXPECT_EQ(links[0].walletPath, wallet);
    EXPECT_FALSE(links[0].isCloud);
    EXPECT_EQ(links[0].serviceName, "Folder");
    EXPECT_FALSE(links[0].makeCloudWallet) << "a folder keeps no cloud wallet";

    const std::vector<SyncLinkView> other = saved->linksOfWallet(dir.filePath("Other.wlt"));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].direction, 3) << "a wallet without a link does not sync there";
}
