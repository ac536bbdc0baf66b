#include "program/ProgramServices.h"
#include "AppTestSupport.h"
#include "app/AppController.h"
#include "appkit/PassCache.h"
#include "appkit/services/PasswordGeneratorService.h"
#include "appkit/services/SyncEngineService.h"
#include "appkit/services/SyncWindowsService.h"
#include "base/UserDefaults.h"
#include "base/testing/ScratchFolder.h"
#include "program/tests/support/SavedSetUp.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/LocationKindFacts.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/gdrive/app/GDriveTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "synclocations/onedrive/app/OneDriveTarget.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/manager/CloudServiceWizards.h"
#include "syncui/manager/LocationKindWindows.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/wizards/OpenSavePanelDelegateForiCloud.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class ProgramServicesTest : public ::testing::Test {
protected:
    void SetUp() override { resetApplicationState(); }
    void TearDown() override { resetApplicationState(); }
};

// A target of every kind of location, the folder's under the folder.
std::vector<std::shared_ptr<Target>> targetOfEveryKind(const ScratchFolder& dir)
{
    return {std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), "Copies"),
            std::make_shared<IPhoneTarget>("SVC-1", "Phone", SecretSealing()),
            std::make_shared<AndroidWirelessTarget>("SVC-2", "Tablet", SecretSealing()),
            std::make_shared<OneDriveTarget>("user-1", "", "Mine"),
            std::make_shared<GDriveTarget>("perm-1", "", "Drive"),
            std::make_shared<DropboxTarget>(DropboxAccountAccess(), "dbid:1", "", "", "Box"),
            std::make_shared<iCloudTarget>("00112233445566778899aabbccddeeff", "iCloud")};
}

// Stores the targets each with a two-way link from the wallet.
void storeLinksFrom(const QString& wallet, const std::vector<std::shared_ptr<Target>>& targets)
{
    std::vector<std::shared_ptr<TargetLinks>> list;
    for (const std::shared_ptr<Target>& target : targets)
        list.push_back(std::make_shared<TargetLinks>(TargetLinks{target, {WalletDirection{0, wallet}}}));
    cpplib::openUserDefaults()->setValue(SyncSetup::settingsKey, SyncSetup::archive(list));
}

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
    EXPECT_TRUE(dynamic_cast<OpenSavePanelDelegateForiCloud*>(shell.syncWindows.makeOpenSavePanelDelegate().get()));
    EXPECT_NE(dynamic_cast<SyncLocations*>(&shell.syncLocations), nullptr);
    EXPECT_NE(dynamic_cast<InformationWindows*>(&shell.informationWindows), nullptr);
    EXPECT_NE(dynamic_cast<NightjarCrashReporter*>(&shell.crashReporter), nullptr);
    EXPECT_NE(dynamic_cast<FillgateLogin*>(&shell.fillgate), nullptr);

    Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);
    shell.syncEngine.onSoftwareUpdate();
    EXPECT_NE(Sync::TandrelSyncContext::instance().getSoftwareUpdateTime(), 0u) << "the cloud wallets' grace period";
    Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);
}

// The shell asks the sync run's controller for the password a run keeps to open a wallet again:
// the sync cache's, not the application's.
TEST_F(ProgramServicesTest, TheReopenPasswordIsTheSyncCachesThroughTheSyncController)
{
    ProgramServices services;
    AppController app(services.shell(), 40000);
    const QUrl url = QUrl::fromLocalFile("/w/Home.wlt");
    PassCache::appCache().addPassword("application's", url);
    syncPassCache().addPassword("sync's", url);
    EXPECT_TRUE(app.passwordToReopenWallet(url).isNull()) << "no sync controller yet";
    app.initializeSyncController();
    EXPECT_EQ(app.passwordToReopenWallet(url), "sync's");
    EXPECT_TRUE(app.passwordToReopenWallet(QUrl::fromLocalFile("/w/Other.wlt")).isNull());
    syncPassCache().removePasswordForUrl(url);
    EXPECT_TRUE(app.passwordToReopenWallet(url).isNull());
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

// A stored set-up may hold every kind of location: the program reads it whole (a kind it did not
// know would leave the whole set-up unreadable).
TEST_F(ProgramServicesTest, TheSyncEngineReadsASetUpHoldingEveryKindOfLocation)
{
    ProgramServices services;
    ScratchFolder dir;
    const QString wallet = QString::fromStdWString(dir.file("Home.wlt"));
    const std::vector<std::shared_ptr<Target>> targets = targetOfEveryKind(dir);
    QStringList expected;
    for (const std::shared_ptr<Target>& target : targets)
        expected << target->serviceName() + (target->isCloud() ? "|cloud" : "|local");
    storeLinksFrom(wallet, targets);

    QStringList read;
    for (const SyncLinkView& link : services.shell().syncEngine.savedSyncLinks()->linksOfWallet(wallet))
        read << link.serviceName + (link.isCloud ? "|cloud" : "|local");
    read.sort();
    expected.sort();
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(cpplib::openUserDefaults()->contains(SyncSetup::unreadableSettingsKey));
}

// The program's table knows the class of every kind of location there is, and each cloud kind's
// class makes the cloud wallet a wallet's link there offers (the security manager changes its password).
TEST_F(ProgramServicesTest, EveryKindHasItsClassInTheProgramsTableAndEachCloudKindMakesItsCloudWallet)
{
    ProgramServices services;
    ScratchFolder dir;
    const QString wallet = QString::fromStdWString(dir.file("Home.wlt"));
    const std::vector<std::shared_ptr<Target>> targets = targetOfEveryKind(dir);
    std::set<Sync::SyncLocationKind> kinds;
    for (const std::shared_ptr<Target>& target : targets)
        kinds.insert(target->kind());
    for (const Sync::LocationKindFacts& kind : Sync::everyLocationKind())
        EXPECT_TRUE(kinds.count(kind.kind)) << "no target of kind " << kind.kind << " is stored here";
    storeLinksFrom(wallet, targets);

    const std::vector<SyncLinkView> links = services.shell().syncEngine.savedSyncLinks()->linksOfWallet(wallet);
    ASSERT_EQ(links.size(), targets.size()) << "every class was read";
    for (const SyncLinkView& link : links) {
        SCOPED_TRACE(link.serviceName.toStdString());
        ASSERT_EQ(static_cast<bool>(link.makeCloudWallet), link.isCloud);
        if (link.isCloud)
            EXPECT_TRUE(link.makeCloudWallet());
    }
}

// Every cloud class the program knows has its wizard and its name, and each cloud drive's class
// its row of the drives: the windows' cache, the same name and the browser's sign-in.
TEST_F(ProgramServicesTest, EveryCloudClassHasItsWizardAndNameAndEachDriveItsCacheAndSignIn)
{
    ScratchFolder dir;
    const Sync::CloudDriveCacheMakers signIn = cloudDriveCachesSigningInThroughTheBrowser();
    std::set<Sync::SyncLocationKind> drives;
    for (const std::shared_ptr<Target>& target : targetOfEveryKind(dir)) {
        if (!target->isCloud())
            continue;
        SCOPED_TRACE(target->className().toStdString());
        EXPECT_FALSE(target->serviceName().isEmpty());
        ASSERT_TRUE(syncui::windowsOfKind(target->kind()));
        EXPECT_TRUE(syncui::cloudWizardOfKind(target->kind()));
        const auto drive = std::dynamic_pointer_cast<CloudDriveTarget>(target);
        if (!drive)
            continue;
        const CloudDrive* row = cloudDriveOfKind(target->kind());
        ASSERT_TRUE(row);
        drives.insert(row->kind);
        EXPECT_EQ(row->serviceName(), target->serviceName());
        ASSERT_TRUE(row->signInThroughBrowser);
        const std::shared_ptr<CloudServiceCache> cache = row->makeCache(signIn, drive);
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->cloudTarget(), drive);
    }
    for (const CloudDrive& row : everyCloudDrive())
        EXPECT_TRUE(drives.count(row.kind)) << "no class of drive " << row.kind;
}

// What the stored phones and Dropbox locations are read with: the keyring's sealing for the phones'
// sync passwords, and the program's Dropbox access (the same credential store the wizard and the
// report use), so that a loaded location can log in.
TEST_F(ProgramServicesTest, StoredPhonesAndDropboxLocationsAreReadWithWhatTheyLogInWith)
{
    const SyncLocations locations({});
    ASSERT_TRUE(locations.kinds().dropboxAccess && locations.kinds().dropboxAccess->store);
    ScratchFolder dir;
    const QString wallet = QString::fromStdWString(dir.file("Home.wlt"));
    std::vector<std::shared_ptr<TargetLinks>> list;
    for (const std::shared_ptr<Target>& target :
         {std::shared_ptr<Target>(std::make_shared<IPhoneTarget>("SVC-1", "Phone", SecretSealing())),
          std::shared_ptr<Target>(std::make_shared<AndroidWirelessTarget>("SVC-2", "Tablet", SecretSealing())),
          std::shared_ptr<Target>(std::make_shared<DropboxTarget>(DropboxAccountAccess(), "dbid:1", "", "", "Box"))})
        list.push_back(std::make_shared<TargetLinks>(TargetLinks{target, {WalletDirection{0, wallet}}}));
    cpplib::openUserDefaults()->setValue(SyncSetup::settingsKey, SyncSetup::archive(list));

    SyncSetup setup{locations.kinds().targetClasses};
    setup.load();
    ASSERT_EQ(setup.targetLinksArray().size(), 3u);
    for (const std::shared_ptr<TargetLinks>& links : setup.targetLinksArray()) {
        SCOPED_TRACE(links->target->className().toStdString());
        for (const std::shared_ptr<Target>& target : {links->target, links->target->copy()}) {
            if (const auto phone = std::dynamic_pointer_cast<PhoneTarget>(target)) {
                EXPECT_TRUE(phone->passwordSealing().encrypt && phone->passwordSealing().decrypt);
            } else {
                const auto dropbox = std::dynamic_pointer_cast<DropboxTarget>(target);
                ASSERT_TRUE(dropbox);
                EXPECT_EQ(dropbox->access().store, locations.kinds().dropboxAccess->store);
                EXPECT_TRUE(dropbox->access().openBrowser);
            }
        }
    }
}
