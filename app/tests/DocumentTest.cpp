#include "AppTestSupport.h"
#include "ShellTest.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/FirstCard.h"
#include "app/LaunchWalletController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/HelpBook.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>

namespace {

// Sets the wallet's lock-out rule and locks it now; answers the lock time.
int64_t lockOut(const QString& path, const QString& password, int32_t minutes)
{
    WalletDatabaseFile wallet;
    if (!wallet.open(path, QString()) || !wallet.providePassword(password))
        return 0;
    WalletSecurity* security = wallet.security();
    security->setLockWallet(true);
    security->setLockDuration(minutes);
    security->lockWalletNow();
    const int64_t lockTime = security->lockTime();
    wallet.close();
    return lockTime;
}

class DocumentTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        path = dir.filePath("wallet.wlt");
        url = QUrl::fromLocalFile(path);
    }
    WalletDocumentController& documents() { return app->documentController(); }
    // Opens through the controller and waits for the completion.
    WalletDocument* open(std::optional<ErrorObject>* error = nullptr)
    {
        bool done = false;
        WalletDocument* opened = nullptr;
        documents().openDocumentWithContentsOfURL(url, true,
                                                  [&](WalletDocument* d, bool, const std::optional<ErrorObject>& e) {
                                                      opened = d;
                                                      if (error)
                                                          *error = e;
                                                      done = true;
                                                  });
        EXPECT_FALSE(done) << "the completion ran inside the call";
        EXPECT_TRUE(apptesting::waitUntil([&] { return done; }));
        return opened;
    }
    // Opens as a sync run reopens its wallets: with the password the wallet had.
    WalletDocument* openWithPassword(const QString& password)
    {
        bool done = false;
        documents().openWallet(url, password, [&](bool, const std::optional<ErrorObject>&) { done = true; });
        EXPECT_TRUE(apptesting::waitUntil([&] { return done; }));
        return documents().documentForURL(url);
    }
    bool launchWindowShown()
    {
        return documents().launchWalletController() && documents().launchWalletController()->isVisible();
    }

    ScratchFolder dir;
    QString path;
    QUrl url;
};

struct LockCase {
    int64_t secondsLeft;
    QString text;
};

class LockedOutTest : public DocumentTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedOutTest, ALockedWalletTellsTheMinutesLeftAndOpensNothing)
{
    ASSERT_TRUE(makeWallet(path, "pw"));
    const int32_t minutes = 5;
    const int64_t lockTime = lockOut(path, "pw", minutes);
    ASSERT_GT(lockTime, 0);
    seams.clock.set(lockTime + 60 * minutes - GetParam().secondsLeft);
    seams.alerts.expect("The Wallet 'wallet.wlt' Is Locked");
    std::optional<ErrorObject> error;
    EXPECT_EQ(open(&error), nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(CocoaErrors::isUserCancelled(*error));
    EXPECT_EQ(seams.alerts.shown().first().informativeText, GetParam().text);
    EXPECT_TRUE(documents().documents().isEmpty());
    EXPECT_TRUE(apptesting::waitUntil([&] { return launchWindowShown(); }));
}

const QString oneMinute = "This wallet is currently locked. Access to protected data is not allowed for another "
                          "minute.\n\nPlease try again later.";
QString minutesText(int n)
{
    return QString("This wallet is currently locked. Access to protected data is not allowed for another %1 "
                   "minutes.\n\nPlease try again later.")
        .arg(n);
}

INSTANTIATE_TEST_SUITE_P(SecondsLeft, LockedOutTest,
                         ::testing::Values(LockCase{30, oneMinute}, LockCase{1, oneMinute},
                                           LockCase{60, minutesText(2)}, LockCase{150, minutesText(3)}));

TEST_F(DocumentTest, ACancelledPromptFailsQuietlyAndEntersTheRecentList)
{
    ASSERT_TRUE(makeWallet(path, "pw"));
    seams.modal.expect([](QDialog& dialog) { apptesting::click(dialog, "cancelButton"); });
    std::optional<ErrorObject> error;
    EXPECT_EQ(open(&error), nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error->code(), 3072);
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
    EXPECT_TRUE(apptesting::waitUntil([&] { return documents().recentDocumentURLs().contains(url); }));
    // The file was closed: another handle may write it.
    WalletDatabaseFile again;
    EXPECT_TRUE(again.open(path, QString()));
    EXPECT_TRUE(again.providePassword("pw"));
}

TEST_F(DocumentTest, AnAcceptedPasswordHandedWithTheOpeningNeedsNoPrompt)
{
    ASSERT_TRUE(makeWallet(path, "pw"));
    WalletDocument* document = openWithPassword("pw");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(PassCache::appCache().passwordForWallet(url), "pw");
}

TEST_F(DocumentTest, ARejectedPasswordHandedWithTheOpeningFallsThroughToThePrompt)
{
    ASSERT_TRUE(makeWallet(path, "pw"));
    seams.modal.expect(apptesting::typePassword("pw"));
    ASSERT_NE(openWithPassword("wrong"), nullptr);
    EXPECT_EQ(PassCache::appCache().passwordForWallet(url), "pw");
}

TEST_F(DocumentTest, DecliningTheConversionLeavesTheFileAndNoCachedPassword)
{
    ASSERT_TRUE(makeWallet(path, "pw", QString(),
                           [](WalletDatabaseFile& wallet) { addCard(wallet, "Card", addCategory(wallet, "Cat")); }));
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("pw"));
        ASSERT_TRUE(wallet.convertDatabaseToVersion(12));
        wallet.close();
    }
    const QByteArray before = apptesting::fileContents(path);
    seams.modal.expect(apptesting::typePassword("pw"));
    seams.alerts.expect(QString(), 1);
    std::optional<ErrorObject> error;
    EXPECT_EQ(open(&error), nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(CocoaErrors::isUserCancelled(*error));
    EXPECT_TRUE(
        seams.alerts.shown().first().messageText.startsWith("The file '" + path + "' was created by a previous"));
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "If you choose Yes to convert this file, Kestrin will save a backup copy of the file.");
    EXPECT_EQ(apptesting::fileContents(path), before);
    EXPECT_TRUE(PassCache::appCache().passwordForWallet(url).isNull());
}

TEST_F(DocumentTest, AcceptingTheConversionOpensTheConvertedWallet)
{
    ASSERT_TRUE(makeWallet(path, "pw"));
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("pw"));
        ASSERT_TRUE(wallet.convertDatabaseToVersion(12));
        wallet.close();
    }
    seams.modal.expect(apptesting::typePassword("pw"));
    seams.alerts.expect(QString(), 0);
    WalletDocument* document = open();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->walletFile().getDatabaseVersion(), 13);
}

TEST_F(DocumentTest, ClosingTwiceRunsTheStepsOnce)
{
    ASSERT_TRUE(makeWallet(path, ""));
    WalletDocument* document = open();
    ASSERT_NE(document, nullptr);
    PassCache::appCache().addPassword("x", url);
    QGuiApplication::clipboard()->setText("copied card");
    document->close();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(PassCache::appCache().passwordForWallet(url).isNull());
    EXPECT_FALSE(document->walletFile().isOpen());
    QGuiApplication::clipboard()->setText("copied later");
    document->close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied later");
    EXPECT_TRUE(documents().documents().isEmpty());
    EXPECT_TRUE(launchWindowShown());
}

TEST_F(DocumentTest, WithoutClearingOnCloseACopiedCardStays)
{
    UserPreferences::setValue("EnableClearPasteboardOnClose", false);
    ASSERT_TRUE(makeWallet(path, ""));
    WalletDocument* document = open();
    ASSERT_NE(document, nullptr);
    auto* data = new QMimeData;
    data->setData("application/x-kestrin-card-object", "card");
    QGuiApplication::clipboard()->setMimeData(data);
    document->lockWallet();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-kestrin-card-object"));
}

TEST_F(DocumentTest, SaveAndRevertAreRefused)
{
    ASSERT_TRUE(makeWallet(path, ""));
    WalletDocument* document = open();
    ASSERT_NE(document, nullptr);
    std::optional<ErrorObject> saveError;
    document->saveToURL(url, [&](const std::optional<ErrorObject>& e) { saveError = e; });
    ASSERT_TRUE(saveError.has_value());
    EXPECT_EQ(saveError->domain(), "NSOSStatusErrorDomain");
    EXPECT_EQ(saveError->code(), -4);
    ErrorObject revertError;
    EXPECT_FALSE(document->revertToContentsOfURL(url, &revertError));
    EXPECT_EQ(revertError.domain(), "NSOSStatusErrorDomain");
    EXPECT_EQ(revertError.code(), -4);
    EXPECT_TRUE(document->writeToURL(url, nullptr));
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentTest, OpeningSetsTheDefaultWalletAndASecondOpenBringsTheSameDocument)
{
    ASSERT_TRUE(makeWallet(path, ""));
    WalletDocument* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UserPreferences::stringValue("DefaultWalletFile"), path);
    EXPECT_EQ(open(), first);
    EXPECT_EQ(documents().documents().size(), 1);
}

TEST_F(DocumentTest, ACloudWalletOpensNothingAndExplainsCloudWallets)
{
    url = QUrl::fromLocalFile(dir.filePath("x.cwlt"));
    std::optional<ErrorObject> error;
    EXPECT_EQ(open(&error), nullptr);
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(services.calls, QStringList({"showCloudWalletInfoWindow"}));
    EXPECT_TRUE(launchWindowShown());
    EXPECT_TRUE(documents().documents().isEmpty());
}

TEST_F(DocumentTest, TypesAreKnownByExtension)
{
    EXPECT_EQ(WalletDocumentController::typeForContentsOfURL(QUrl::fromLocalFile("/a/b.WLT")), "wlt");
    EXPECT_EQ(WalletDocumentController::typeForContentsOfURL(QUrl::fromLocalFile("/a/b.Cwlt")), "cwlt");
    EXPECT_EQ(WalletDocumentController::typeForContentsOfURL(QUrl::fromLocalFile("/a/b.txt")), "");
    EXPECT_FALSE(app->openDocumentFile(QUrl::fromLocalFile(dir.filePath("notes.txt"))));
}

TEST_F(DocumentTest, AMissingFileIsReportedAndNotCreated)
{
    seams.alerts.expect(QString());
    EXPECT_TRUE(app->openDocumentFile(url));
    EXPECT_TRUE(seams.alerts.shown().first().messageText.contains("no such file"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(DocumentTest, RecentWalletsAreNewestFirstAndAtMostTen)
{
    for (int i = 0; i < 12; ++i)
        documents().noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath(QString("w%1.wlt").arg(i))));
    documents().noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath("w5.wlt")));
    const QList<QUrl> recent = documents().recentDocumentURLs();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.at(0).toLocalFile(), dir.filePath("w5.wlt"));
    EXPECT_EQ(recent.at(1).toLocalFile(), dir.filePath("w11.wlt"));
    EXPECT_EQ(recent.count(QUrl::fromLocalFile(dir.filePath("w5.wlt"))), 1);
}

TEST(FirstCardTest, TheFirstCardOfTheWalletAndOfACategory)
{
    ScratchFolder dir;
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(dir.filePath("w.wlt"), QString()));
    ASSERT_TRUE(wallet.loadCategories());
    const uint64_t empty = addCategory(wallet, "A Empty");
    const uint64_t second = addCategory(wallet, "B Second");
    const uint64_t sub = addCategory(wallet, "A Sub", second);
    const uint64_t inSub = addCard(wallet, "In Sub", sub);
    EXPECT_EQ(firstCardInCategory(wallet, 0), inSub);
    const uint64_t own = addCard(wallet, "Z Own", second);
    EXPECT_EQ(firstCardInCategory(wallet, 0), own);
    EXPECT_EQ(firstCardInCategory(wallet, second), own);
    EXPECT_EQ(firstCardInCategory(wallet, sub), inSub);
    EXPECT_EQ(firstCardInCategory(wallet, empty), 0u);
    EXPECT_EQ(firstCardInCategory(wallet, 0x7777), 0u);
    wallet.close();
}

TEST(HelpBookTest, OpensAtANamedSection)
{
    HelpBook::showHelp("using-dadidazizuv");
    QTextBrowser* browser = HelpBook::browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().fragment(), "using-dadidazizuv");
    EXPECT_TRUE(browser->toPlainText().contains("Using the password generator"));
    EXPECT_TRUE(apptesting::waitUntil([&] { return browser->verticalScrollBar()->value() > 0; }));
    // The section's heading is in view.
    const QTextCursor heading = browser->document()->find("Using the password generator", 400);
    ASSERT_FALSE(heading.isNull());
    EXPECT_TRUE(browser->viewport()->rect().contains(browser->cursorRect(heading).center()));
    HelpBook::closeHelp();
}

} // namespace
