#include "program/ProgramServices.h"
#include "AppTestSupport.h"
#include "appkit/services/NeighbourServices.h"
#include "appkit/services/PasswordGeneratorService.h"
#include "appkit/services/SyncEngineService.h"
#include "appkit/services/SyncWindowsService.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/IconList.h"
#include "program/tests/support/SavedSetUp.h"
#include "sync/FolderTarget.h"
#include "sync/TandrelSyncContext.h"

#include <gtest/gtest.h>

namespace {

class ProgramServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        NeighbourServices::clear();
        IconListProvider::setSharedIconList(nullptr);
    }
    void TearDown() override
    {
        NeighbourServices::clear();
        resetApplicationState();
    }
};

} // namespace

TEST_F(ProgramServicesTest, EverySlotIsEmptyUntilTheProgramFillsItAndEmptyAgainAfterwards)
{
    const QStringList all{"password generator",  "sync engine",    "sync locations", "sync windows",
                          "information windows", "crash reporter", "log-in filling"};
    EXPECT_EQ(NeighbourServices::emptySlots(), all);
    {
        const ProgramServices services;
        EXPECT_EQ(NeighbourServices::emptySlots(), QStringList());
    }
    EXPECT_EQ(NeighbourServices::emptySlots(), all);
}

// Each slot answers as its subsystem does, not as a stand-in.
TEST_F(ProgramServicesTest, EachServiceAnswersFromItsSubsystem)
{
    const ProgramServices services;

    QString memoryAid;
    ErrorObject error;
    EXPECT_FALSE(NeighbourServices::passwordGenerator()->generatePasswordFromPreferences(&memoryAid, &error).isEmpty());
    EXPECT_FALSE(NeighbourServices::syncWindows()->isSyncing());
    EXPECT_NE(NeighbourServices::syncLocations(), nullptr);
    EXPECT_NE(NeighbourServices::informationWindows(), nullptr);
    EXPECT_NE(NeighbourServices::crashReporter(), nullptr);
    EXPECT_NE(NeighbourServices::fillgate(), nullptr);
    EXPECT_EQ(IconListProvider::sharedIconList(), &IconList::sharedIconList()) << "the model's icon list";

    Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);
    NeighbourServices::syncEngine()->onSoftwareUpdate();
    EXPECT_NE(Sync::TandrelSyncContext::instance().getSoftwareUpdateTime(), 0u) << "the cloud wallets' grace period";
    Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);
}

// The security manager reads the links the sync windows saved.
TEST_F(ProgramServicesTest, TheSyncEngineReadsTheSavedLinksOfAWallet)
{
    const ProgramServices services;
    ScratchFolder dir;
    const QString wallet = QString::fromStdWString(dir.file("Home.wlt"));
    ASSERT_TRUE(
        saveTwoWayLink(std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), "Copies"), wallet));

    const std::unique_ptr<SyncLinksView> saved = NeighbourServices::syncEngine()->savedSyncLinks();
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
