/*
 * Checks the preference getters and setters against the settings file beneath them. The fixture
 * empties the store around each test, so a getter's answer can come only from its default or from
 * what the test has just set. A second QSettings object on the same file shows what is really
 * stored, which the getters cannot tell, as they answer for absent keys too. The tests cover
 * reading without writing, writing single keys, and writing the defaults out explicitly.
 */
#include "appkit/UserPreferences.h"
#include "base/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // Cleared on both sides: values left by an earlier run cannot pass for defaults, and nothing
    // set here reaches a later test.
    void SetUp() override { clearStore(); }
    void TearDown() override { clearStore(); }
    static void clearStore()
    {
        // The store is opened anew for each clearing, and sync() writes the emptied state out
        // before the object goes away.
        auto store = cpplib::openUserDefaults();
        store->clear();
        store->sync();
    }
    // Lists the keys present in the file. Defaults that the getters supply do not appear here,
    // which is what lets a test tell a stored value from an assumed one.
    static QStringList writtenKeys()
    {
        QSettings file(cpplib::openUserDefaults()->fileName(), QSettings::IniFormat);
        return file.allKeys();
    }
};

TEST_F(PreferencesTest, FreshStoreAnswersEveryDefault)
{
    // Some preferences are asked for by key name and others through their own getter; both ways
    // have to give the default when the store holds nothing.
    EXPECT_EQ(UserPreferences::stringValue("DefaultWalletFile"), "");
    EXPECT_FALSE(UserPreferences::boolValue("UseFlexView"));
    EXPECT_EQ(UserPreferences::intValue("LatestBuild"), 0);
    EXPECT_TRUE(UserPreferences::boolValue("FlexViewShouldBeHidden"));
    EXPECT_FALSE(UserPreferences::disableAutomaticBackup());
    EXPECT_EQ(UserPreferences::maxAutomaticBackups(), 5);
    EXPECT_FALSE(UserPreferences::disableFillgate());
    EXPECT_TRUE(UserPreferences::enableLaunchWindow());
    EXPECT_TRUE(UserPreferences::enableClearPasteboardOnClose());
    EXPECT_FALSE(UserPreferences::disableCrashReporting());
    EXPECT_FALSE(UserPreferences::useSkypeForPhoneLinks());
    EXPECT_FALSE(UserPreferences::useClassicIcons());
    EXPECT_FALSE(UserPreferences::preferTabs());
    EXPECT_EQ(UserPreferences::defaultWalletVersion(), 0);
    EXPECT_FALSE(UserPreferences::syncOnStart());
    EXPECT_FALSE(UserPreferences::syncOnClose());
    EXPECT_EQ(UserPreferences::syncConfirm(), 2);
    EXPECT_TRUE(UserPreferences::cloudSyncOnStart());
    EXPECT_TRUE(UserPreferences::cloudSyncOnClose());
    EXPECT_EQ(UserPreferences::iCloudDriveFolder(), "~/iCloud Drive");
    EXPECT_EQ(UserPreferences::dadiDazizuvLength(), 14);
    EXPECT_TRUE(UserPreferences::dadiDazizuvAllowUppercase());
    EXPECT_TRUE(UserPreferences::dadiDazizuvAllowLowercase());
    EXPECT_TRUE(UserPreferences::dadiDazizuvAllowNumbers());
    EXPECT_FALSE(UserPreferences::dadiDazizuvAllowPunctuation());
    EXPECT_FALSE(UserPreferences::dadiDazizuvAllowExclusions());
    EXPECT_EQ(UserPreferences::dadiDazizuvPunctuation(), "!@#$^&*()");
    EXPECT_EQ(UserPreferences::dadiDazizuvExclusions(), "1Il0oO");
    EXPECT_EQ(UserPreferences::dadiDazizuvMemoryAid(), 0);
    EXPECT_FALSE(UserPreferences::dadiDazizuvWarped());
    EXPECT_TRUE(UserPreferences::dadiDazizuvCopyMemoryAid());
    EXPECT_EQ(UserPreferences::changesVersionCode(), 0);
    EXPECT_EQ(UserPreferences::changesContentHash(), "");
    EXPECT_FALSE(UserPreferences::updateIsInstalled());
    EXPECT_FALSE(UserPreferences::dontAskForRatingAgain());
    EXPECT_FALSE(UserPreferences::dontAskForRatingUntilUpdate());
    EXPECT_EQ(UserPreferences::ratingReminderType(), 0);
    // Without a stored date the answer is a fixed day in 1900, so it lies before any present date.
    const QDateTime next = UserPreferences::nextRatingDisplayDate();
    EXPECT_EQ(next.date(), QDate(1900, 1, 1));
    EXPECT_LT(next.date().year(), 1901);
    EXPECT_FALSE(UserPreferences::ratingLotteryDisabled());
    // The pane sizes are kept as text in the form "{width, height}", so spaces and braces are part
    // of the value.
    EXPECT_EQ(UserPreferences::stringValue("NavigationViewPaneMinimumSize"), "{160, 40}");
    EXPECT_EQ(UserPreferences::stringValue("CardViewPaneMinimumSize"), "{445, 558}");
    EXPECT_EQ(UserPreferences::stringValue("PropertiesViewPaneMinimumSize"), "{361, 528}");
    EXPECT_TRUE(UserPreferences::propertiesViewCollapsed());
    EXPECT_EQ(UserPreferences::propertiesDrawerWidth(), 361);
    EXPECT_EQ(UserPreferences::propertiesValueColumnWidth(), 167);
    EXPECT_FALSE(UserPreferences::approvalExplanationDisplayed());
    EXPECT_FALSE(UserPreferences::debugFlagsWriteLogToTandrel());
    EXPECT_FALSE(UserPreferences::debugFlagsLogBonjour());
    EXPECT_FALSE(UserPreferences::debugFlagsLogSyncQaLog());
    EXPECT_FALSE(UserPreferences::debugFlagsLogSyncSetup());
    EXPECT_FALSE(UserPreferences::debugFlagsLogUnitTestFtpServer());
    // This has to stay last: it covers all the reads above and fails if one of them stored its
    // default. The message names the keys that were written.
    EXPECT_TRUE(writtenKeys().isEmpty()) << "reading wrote " << writtenKeys().join(',').toStdString();
}

TEST_F(PreferencesTest, SettersWriteOnlyTheirOwnKeys)
{
    UserPreferences::setDontAskForRatingUntilUpdate(true);
    UserPreferences::setPropertiesViewCollapsed(false);
    UserPreferences::setMaxAutomaticBackups(9);
    // Sorted so that the comparison depends on which keys exist and not on the order the settings
    // list them in.
    QStringList keys = writtenKeys();
    keys.sort();
    // The stored names differ from the method names: "DonAskForRatingUntilUpdate" has no t, and
    // the collapsed state has "Pane" in its key. They are the names in existing settings files, so
    // changing one would leave a stored value unread.
    EXPECT_EQ(keys, QStringList({"DonAskForRatingUntilUpdate", "MaxAutomaticBackups", "PropertiesViewPaneCollapsed"}));
    QSettings file(cpplib::openUserDefaults()->fileName(), QSettings::IniFormat);
    EXPECT_TRUE(file.value("DonAskForRatingUntilUpdate").toBool());
    // An absent key would read as false too; the list of keys above is what proves that false was
    // written.
    EXPECT_FALSE(file.value("PropertiesViewPaneCollapsed").toBool());
    EXPECT_EQ(file.value("MaxAutomaticBackups").toInt(), 9);
    EXPECT_TRUE(UserPreferences::dontAskForRatingUntilUpdate());
    EXPECT_FALSE(UserPreferences::propertiesViewCollapsed());
}

// Each call stores a default as a real value. The getters would give the same answers without it,
// so the checks read the file directly.
TEST_F(PreferencesTest, SetDefaultMethodsWriteTheRegisteredDefaults)
{
    UserPreferences::setDefaultDadiDazizuvLength();
    UserPreferences::setDefaultDadiDazizuvAllowUppercase();
    UserPreferences::setDefaultDadiDazizuvAllowLowercase();
    UserPreferences::setDefaultDadiDazizuvAllowNumbers();
    UserPreferences::setDefaultDadiDazizuvAllowPunctuation();
    UserPreferences::setDefaultDadiDazizuvAllowExclusions();
    UserPreferences::setDefaultDadiDazizuvPunctuation();
    UserPreferences::setDefaultDadiDazizuvExclusions();
    UserPreferences::setDefaultDadiDazizuvMemoryAid();
    UserPreferences::setDefaultDadiDazizuvWarped();
    UserPreferences::setDefaultDadiDazizuvCopyMemoryAid();
    QSettings file(cpplib::openUserDefaults()->fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value("DadiDazizuvLength").toInt(), 14);
    EXPECT_TRUE(file.value("DadiDazizuvAllowUppercase").toBool());
    EXPECT_TRUE(file.value("DadiDazizuvAllowLowercase").toBool());
    EXPECT_TRUE(file.value("DadiDazizuvAllowNumbers").toBool());
    // Where the default is false or 0, the fallback given here is the opposite or -1, so a key
    // that was not written fails the check.
    EXPECT_FALSE(file.value("DadiDazizuvAllowPunctuation", true).toBool());
    EXPECT_FALSE(file.value("DadiDazizuvAllowExclusions", true).toBool());
    EXPECT_EQ(file.value("DadiDazizuvPunctuation").toString(), "!@#$^&*()");
    EXPECT_EQ(file.value("DadiDazizuvExclusions").toString(), "1Il0oO");
    EXPECT_EQ(file.value("DadiDazizuvMemoryAid", -1).toInt(), 0);
    EXPECT_FALSE(file.value("DadiDazizuvWarped", true).toBool());
    EXPECT_TRUE(file.value("DadiDazizuvCopyMemoryAid").toBool());
    // One key for each of the eleven calls above, and nothing beside them.
    EXPECT_EQ(file.allKeys().size(), 11);
}

} // namespace
