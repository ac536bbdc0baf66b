/*
 * Exercises four small services on their own: error texts by code, alert buttons and their
 * answers, the password cache keyed by wallet URL, and the support ID. Alerts are answered from a
 * script queued in ScriptedSeams, so each expect must come before the alert it answers. The
 * support ID lives in the user defaults, which outlast a test, so its key is removed before and
 * after use.
 */
#include "app/SupportID.h"
#include "appkit/Alert.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/testing/AppTestKit.h"
#include "base/UserDefaults.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(KestrinErrorTest, MessagesByCode)
{
    const QStringList expected = {
        "The field type you selected is incompatible with the information currently in the field.  Please delete the "
        "information in the field before attempting to change the type.",
        "You may not change the wallet's file name",
        "You may not choose a file that already exists. If you want to set up an existing wallet, please open the "
        "wallet first and then set up sync.",
        "There is no Internet connection.",
        "could not decode encryption key.",
        "Could not encrypt credentials.",
        "Could not decode credentials.",
        "Could not decrypt credentials.",
        "Kestrin files may not be stored directly in iCloud.  Use Sync Manager to set up synchronization with iCloud.",
        "Could not start sync because there is already another sync in progress",
    };
    // The position in the list is the error code, so a message inserted in the middle would shift
    // the codes after it.
    for (int code = 0; code < expected.size(); ++code) {
        const KestrinError error(code);
        EXPECT_EQ(error.domain(), "com.zoverivir.Kestrin.ErrorDomain");
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.localizedDescription(), expected.at(code)) << code;
    }
    // -1 and 10 sit just outside the valid range 0 to 9. The text falls back, but the code is kept
    // as given.
    for (int code : {-1, 10, 99}) {
        const KestrinError error = KestrinError::errorWithCode(code);
        EXPECT_EQ(error.localizedDescription(), "Unknown error");
        EXPECT_EQ(error.code(), code);
    }
}

TEST(AlertTest, ButtonsAnswerInOrderAndAnEmptySecondTitleGivesOneButton)
{
    apptesting::ScriptedSeams seams;
    // This alert is only built, not shown, so no answer is queued for it.
    EXPECT_EQ(Alert::alertWithTitle("T", "M", "One", "").buttons, QStringList({"One"}));
    const Alert empty = Alert::alertWithTitle("", "", "OK", "Cancel");
    EXPECT_TRUE(empty.messageText.isEmpty());
    EXPECT_TRUE(empty.informativeText.isEmpty());

    seams.alerts.expect("First", 0);
    // The result is 1000 plus the index of the button: 1000 for "A", 1001 for "B".
    EXPECT_EQ(Alert::showAlertWithTitle("First", "m", "A", "B"), 1000);
    seams.alerts.expect("Second", 1);
    EXPECT_EQ(Alert::showAlertWithTitle("Second", "m", "A", "B"), 1001);
    seams.alerts.expect("Sure?", 0);
    EXPECT_TRUE(Alert::showYesNoAlertWithTitle("Sure?", ""));
    EXPECT_EQ(seams.alerts.shown().last().buttons, QStringList({"Yes", "No"}));
    seams.alerts.expect("Go?", 1);
    EXPECT_FALSE(Alert::showOkCancelAlertWithTitle("Go?", ""));
    EXPECT_EQ(seams.alerts.shown().last().buttons, QStringList({"OK", "Cancel"}));
}

TEST(PassCacheTest, StoresReplacesAndForgets)
{
    PassCache cache;
    const QUrl a = QUrl::fromLocalFile("/w/a.wlt");
    const QUrl b = QUrl::fromLocalFile("/w/b.wlt");
    cache.addPassword(QString(), a);
    EXPECT_EQ(cache.passwordForWallet(a), "");
    // A null QString compares equal to "", so isNull is what separates a wallet cached with an
    // empty password from one not cached.
    EXPECT_FALSE(cache.passwordForWallet(a).isNull());
    EXPECT_TRUE(cache.passwordForWallet(b).isNull());
    cache.addPassword("one", b);
    cache.addPassword("two", b);
    EXPECT_EQ(cache.passwordForWallet(b), "two");
    // Two entries after three adds: the second password for b replaced the first.
    EXPECT_EQ(cache.walletUrls().size(), 2);
    cache.removePasswordForUrl(b);
    // Removing an entry that is already gone must do no harm.
    cache.removePasswordForUrl(b);
    EXPECT_TRUE(cache.passwordForWallet(b).isNull());
    cache.clear();
    EXPECT_TRUE(cache.walletUrls().isEmpty());
}

TEST(PassCacheTest, TheCallersStringIsNotTheCachedOne)
{
    // The cache wipes its own copy; a string the caller still holds keeps its characters.
    PassCache cache;
    const QUrl url = QUrl::fromLocalFile("/w/a.wlt");
    const QString typed = "secret";
    cache.addPassword(typed, url);
    // QString copies share one buffer until one of them detaches, so a wipe written straight into
    // that buffer would also change typed.
    cache.removePasswordForUrl(url);
    EXPECT_EQ(typed, "secret");
}

TEST(SupportIDTest, FormatAndPersistence)
{
    EXPECT_EQ(SupportID::format(5, 42, 999, 0), "005-042-999-000");
    // Each part keeps its last three digits, padded with zeros: 1005 gives 005 and 123456 gives
    // 456.
    EXPECT_EQ(SupportID::format(1005, 2042, 7, 123456), "005-042-007-456");
    cpplib::openUserDefaults()->remove("supportID");
    EXPECT_TRUE(SupportID::getSupportID().isNull());
    const QString first = SupportID::createSupportID();
    EXPECT_TRUE(QRegularExpression("^\\d{3}-\\d{3}-\\d{3}-\\d{3}$").match(first).hasMatch()) << first.toStdString();
    // Once an ID is stored, creating again returns it instead of making a new one.
    EXPECT_EQ(SupportID::createSupportID(), first);
    EXPECT_EQ(SupportID::getSupportID(), first);
    cpplib::openUserDefaults()->remove("supportID");
    SupportID::saveSupportID("111-222-333-444");
    EXPECT_EQ(SupportID::createSupportID(), "111-222-333-444");
    cpplib::openUserDefaults()->remove("supportID");
}

} // namespace
