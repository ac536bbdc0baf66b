/*
 * Checks which link the cloud and Dropbox look-ups name as the one a wallet syncs with. The tests
 * fill an in-memory SyncSetup through link() and then query it by wallet path. A link with
 * direction 3 counts as turned off, while links with directions 1 and 2 are found and hand their
 * direction back. The Dropbox look-ups can also read the saved set-up, so application state is
 * reset around each test.
 */
#include "syncui/manager/CloudWalletLinks.h"
#include "ApplicationState.h"
#include "LocationStandIns.h"
#include "base/qt/ErrorObject.h"
#include "sync/locations/FolderTarget.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/wizards/DropboxSyncUtilities.h"

#include <gtest/gtest.h>

using standins::CloudAccountTarget;

namespace {

class CloudWalletLinksTest : public ::testing::Test {
protected:
    // The Dropbox test expects an empty answer before its own save(), so a set-up left behind by
    // another test would break it.
    void SetUp() override { resetApplicationState(); }
    void TearDown() override { resetApplicationState(); }

    // Makes the link first and sets its direction in a second step. The ASSERTs return from this
    // helper, not from the calling test.
    void link(const std::shared_ptr<Target>& target, const QString& wallet, int32_t direction)
    {
        ErrorObject error;
        WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(target, wallet, nullptr, &error);
        ASSERT_TRUE(made.target);
        ASSERT_EQ(setup.walletTargetLinks().setDirection(direction, &made, nullptr), 0);
    }

    SyncSetup setup{standins::locationKinds().targetClasses};
};

} // namespace

TEST_F(CloudWalletLinksTest, TheActiveCloudLinkSkipsCloudLocationsThatAreOff)
{
    // OneDrive sorts before Google Drive ("OneDriveTarget" > "GDriveTarget"); its link is off.
    const auto oneDrive = std::make_shared<CloudAccountTarget>("OneDriveTarget", "od", "OneDrive");
    const auto gdrive = std::make_shared<CloudAccountTarget>("GDriveTarget", "gd", "Google Drive");
    link(std::make_shared<FolderTarget>("/f", "Folder"), "/w/Home.wlt", 0);
    // OneDrive is added as a location without a wallet link, and the folder link is active but no
    // cloud link, so the look-up must still come back empty.
    setup.targetQuickList().addTarget(oneDrive);
    EXPECT_FALSE(getCloudWalletTargetLinkSyncingWithWallet(setup, "/w/Home.wlt"));
    link(gdrive, "/w/Home.wlt", 2);
    const auto active = getCloudWalletTargetLinkSyncingWithWallet(setup, "/w/Home.wlt");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->target->name(), "Google Drive");
    EXPECT_EQ(active->direction, 2);
}

// The Dropbox look-ups answer from the set-up given, or else from the saved one.
TEST_F(CloudWalletLinksTest, TheActiveDropboxLinkOfTheGivenOrTheSavedSetup)
{
    const auto dropbox = std::make_shared<CloudAccountTarget>("DropboxTarget", "dbid:1", "Ann - Dropbox");
    link(std::make_shared<FolderTarget>("/f", "Folder"), "/w/Home.wlt", 0);
    link(dropbox, "/w/Home.wlt", 1);
    link(dropbox, "/w/Work.wlt", 0);
    // A link value built by hand is enough to switch the stored link from 0 to 3; target and
    // wallet path are what the two have in common.
    WalletTargetLink workLink{dropbox, 0, "/w/Work.wlt"};
    ASSERT_EQ(setup.walletTargetLinks().setDirection(3, &workLink, nullptr), 0);

    const auto found = DropboxSyncUtilities::getDropboxWalletTargetLinkSyncingWithWallet("/w/Home.wlt", setup);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->direction, 1);
    EXPECT_EQ(DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith("/w/Home.wlt", setup), "Ann - Dropbox");
    // A wallet whose Dropbox link is turned off (direction 3).
    EXPECT_FALSE(DropboxSyncUtilities::getDropboxWalletTargetLinkSyncingWithWallet("/w/Work.wlt", setup));
    EXPECT_EQ(DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith("/w/Work.wlt", setup), "");

    // Without a set-up: the saved one, and nothing before it is saved.
    EXPECT_EQ(DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith("/w/Home.wlt",
                                                                              standins::locationKinds().targetClasses),
              "");
    // The same call stands before and after save(): the Dropbox link held in memory shows up in it
    // once it has been saved.
    setup.save();
    EXPECT_EQ(DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith("/w/Home.wlt",
                                                                              standins::locationKinds().targetClasses),
              "Ann - Dropbox");
    EXPECT_EQ(DropboxSyncUtilities::getDropboxWalletTargetLinkSyncingWithWallet("/w/Home.wlt",
                                                                                standins::locationKinds().targetClasses)
                  ->direction,
              1);
}
