/*
 * Checks the cloud wallets section for OneDrive and Google Drive accounts, answered by in-process
 * fakes. SetUp() fills one drive of each kind and links both accounts to the same wallet in
 * opposite directions. The tests hand the fakes' caches to generate() and look for each account
 * under its service, once with all listings working and once with one of them failing.
 */
#include "app/tests/keyring/KeyringTestSupport.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "syncui/report/tests/support/SyncReportTestSupport.h"

using clouddrivetesting::FakeCloudDrive;

// OneDrive and Google Drive accounts of the set-up, their tokens sealed by the private keyring,
// asked through the fake services.
class SyncReportCloudDrive : public SyncReportTest {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_KEYRING();
        SyncReportTest::SetUp();
        addCloudDriveTargetClasses(targetClasses);
        // Uploaded in an order that is not alphabetical, so that a report which sorted the names
        // would be noticed.
        oneDrive->uploadFromElsewhere("Work.cwlt", "w");
        oneDrive->uploadFromElsewhere("Home.cwlt", "h");
        googleDrive->uploadFromElsewhere("Travel.cwlt", "t");
        const std::shared_ptr<CloudDriveTarget> od = oneDrive->makeTarget("od-refresh");
        od->setEmail("ann@example.com");
        const std::shared_ptr<CloudDriveTarget> gd = googleDrive->makeTarget("gd-refresh");
        gd->setEmail("bob@example.com");
        // touch() in the first entry creates the wallet; the second entry only names the same
        // file.
        storeSetUp({{od, touch("Home.wlt"), 1}, {gd, dir.filePath("Home.wlt"), 2}});
    }

    std::unique_ptr<FakeCloudDrive> oneDrive = clouddrivetesting::makeFakeOneDrive();
    std::unique_ptr<FakeCloudDrive> googleDrive = clouddrivetesting::makeFakeGoogleDrive();
};

// The names come in the service's order.
TEST_F(SyncReportCloudDrive, ListsEachAccountsCloudWalletsByService)
{
    const GenerateReportResult result =
        generate(dir.filePath("Home.wlt"), {.cloudDriveCaches = googleDrive->windowCaches(oneDrive->windowCaches())});
    EXPECT_TRUE(result.succeeded());
    const QString home = dir.filePath("Home.wlt");
    EXPECT_TRUE(
        result.report.contains("\n  Cloud Sync (OneDrive), My OneDrive\n    " + home + " - Source overwrites Target\n"))
        << result.report.toStdString();
    EXPECT_TRUE(result.report.contains("\n  Cloud Sync (Google Drive), My Google Drive\n    " + home +
                                       " - Target overwrites Source\n"))
        << result.report.toStdString();
    // The services have an order of their own here: Google Drive comes first although the OneDrive
    // account was stored first. The Dropbox line stays even when other accounts are listed.
    EXPECT_TRUE(result.report.contains("\nCloud Wallets:\n  No Dropbox Locations"
                                       "\n    Google Drive:\n      My Google Drive (Email: bob@example.com)\n"
                                       "        Travel.cwlt\n"
                                       "\n    OneDrive:\n      My OneDrive (Email: ann@example.com)\n"
                                       "        Work.cwlt\n        Home.cwlt\n"
                                       "\nSync Log:\n"))
        << result.report.toStdString();
}

TEST_F(SyncReportCloudDrive, AFailedListingLeavesTheAccountWithoutWallets)
{
    // Unlike a failed Dropbox listing, this one does not make the result unsuccessful. The account
    // keeps its line with no wallets or error text under it, and the other service's list is not
    // affected.
    oneDrive->failNextListing(500);
    const GenerateReportResult result =
        generate(dir.filePath("Home.wlt"), {.cloudDriveCaches = googleDrive->windowCaches(oneDrive->windowCaches())});
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.report.contains("\n    OneDrive:\n      My OneDrive (Email: ann@example.com)\n\nSync Log:\n"))
        << result.report.toStdString();
    EXPECT_TRUE(result.report.contains("        Travel.cwlt\n"));
}
