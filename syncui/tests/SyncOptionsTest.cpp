/*
 * Drives the sync options sheet through scripted clicks and compares the preferences before and
 * after. The sheet is filled from UserPreferences at each showing and writes back only on OK;
 * showSyncOptionsWindow returns 0 for that and 1 for Cancel or Escape. The application state is
 * reset around every test, so a preference that a test does not set has its default.
 */
#include "ApplicationState.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "syncui/wizards/SyncOptionsController.h"

#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

class SyncOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { resetApplicationState(); }
    void TearDown() override { resetApplicationState(); }

    static bool checked(QDialog& sheet, const char* name)
    {
        return sheet.findChild<QAbstractButton*>(name)->isChecked();
    }
    // Puts the five preferences into one string in a fixed order: cloud start, cloud close, other
    // start, other close, confirm. Booleans print as 1 or 0.
    static QString stored()
    {
        return QString("%1 %2 %3 %4 %5")
            .arg(UserPreferences::cloudSyncOnStart())
            .arg(UserPreferences::cloudSyncOnClose())
            .arg(UserPreferences::syncOnStart())
            .arg(UserPreferences::syncOnClose())
            .arg(UserPreferences::syncConfirm());
    }

    // Declared before options, so it is built first and destroyed last.
    apptesting::ScriptedSeams seams;
    SyncOptionsController options;
};

} // namespace

TEST_F(SyncOptionsTest, AConfirmValueOutsideTheChoicesShowsAsMultipleFilesAndIsSavedAsTwo)
{
    UserPreferences::setCloudSyncOnStart(false);
    UserPreferences::setSyncOnClose(true);
    // The choices are 0 never, 1 always and 2 multiple files, so 5 matches none of them.
    UserPreferences::setSyncConfirm(5);
    seams.modal.expect([](QDialog& sheet) {
        EXPECT_FALSE(checked(sheet, "cloudSyncOnStartCheckbox"));
        // Not set above, so this is the default, on.
        EXPECT_TRUE(checked(sheet, "cloudSyncOnCloseCheckbox"));
        EXPECT_FALSE(checked(sheet, "otherSyncOnStartCheckbox"));
        EXPECT_TRUE(checked(sheet, "otherSyncOnCloseCheckbox"));
        EXPECT_TRUE(checked(sheet, "confirmMultipleFilesButtonCell"));
        EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-options"));
        sheet.findChild<QCheckBox*>("otherSyncOnStartCheckbox")->click();
        apptesting::click(sheet, "okButton");
    });
    EXPECT_EQ(options.showSyncOptionsWindow(nullptr), 0);
    // In order: 0 as set, 1 by default, 1 from the click, 1 as set, and 2 in place of the 5.
    EXPECT_EQ(stored(), "0 1 1 1 2");
}

TEST_F(SyncOptionsTest, ResetShowsTheDefaultsWhichOnlyOkSaves)
{
    UserPreferences::setCloudSyncOnStart(false);
    UserPreferences::setCloudSyncOnClose(false);
    UserPreferences::setSyncOnStart(true);
    UserPreferences::setSyncOnClose(true);
    UserPreferences::setSyncConfirm(1);
    const QString before = stored();
    seams.modal.expect([](QDialog& sheet) {
        EXPECT_TRUE(checked(sheet, "confirmAlwaysButtonCell"));
        apptesting::click(sheet, "resetButton");
        EXPECT_TRUE(checked(sheet, "cloudSyncOnStartCheckbox"));
        EXPECT_TRUE(checked(sheet, "confirmMultipleFilesButtonCell"));
        apptesting::click(sheet, "cancelButton");
    });
    // Cancel gives 1, and the preferences stay at 0 0 1 1 1 although the sheet was showing the
    // defaults.
    EXPECT_EQ(options.showSyncOptionsWindow(nullptr), 1);
    EXPECT_EQ(stored(), before);

    // The sheet is filled again from the preferences on every showing.
    seams.modal.expect([](QDialog& sheet) {
        EXPECT_FALSE(checked(sheet, "cloudSyncOnStartCheckbox"));
        EXPECT_TRUE(checked(sheet, "confirmAlwaysButtonCell"));
        apptesting::click(sheet, "resetButton");
        apptesting::click(sheet, "okButton");
    });
    EXPECT_EQ(options.showSyncOptionsWindow(nullptr), 0);
    // These are the defaults, now stored by OK.
    EXPECT_EQ(stored(), "1 1 0 0 2");

    // Never, and Escape saves nothing.
    seams.modal.expect([](QDialog& sheet) {
        sheet.findChild<QRadioButton*>("confirmNeverButtonCell")->click();
        apptesting::click(sheet, "okButton");
    });
    options.showSyncOptionsWindow(nullptr);
    EXPECT_EQ(UserPreferences::syncConfirm(), 0);
    seams.modal.expect([](QDialog& sheet) {
        sheet.findChild<QCheckBox*>("cloudSyncOnStartCheckbox")->click();
        // Pressing Escape in a QDialog calls reject(), so this takes the same path.
        sheet.reject();
    });
    EXPECT_EQ(options.showSyncOptionsWindow(nullptr), 1);
    // The box was on after the reset and the click cleared it only in the sheet.
    EXPECT_TRUE(UserPreferences::cloudSyncOnStart());
}
