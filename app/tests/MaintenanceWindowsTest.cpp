/*
 * Opens the maintenance windows on real wallet files in a temporary folder: the file check, the
 * card validation, and the information window with its format conversion. Tests on an open wallet
 * load a small fixture through the application, have the window shown, and then find it among the
 * children of the document window. Texts are read from labels by object name or from the table
 * model. One test writes a faulty card with the database engine before any document has the file
 * open, so the document then loads the fault from disk.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/maintenance/CheckFileController.h"
#include "app/maintenance/GetInfoController.h"
#include "app/maintenance/ValidateCardsController.h"
#include "app/maintenance/WalletInfoModel.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/QtStrings.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class MaintenanceWindowsTest : public ShellTest {
protected:
    void TearDown() override
    {
        // Checked before the base class takes the application apart, so a scripted alert that was
        // left over counts against the test that queued it.
        EXPECT_TRUE(seams.alerts.allAnswered());
        ShellTest::TearDown();
    }
    QString makeFixture()
    {
        const QString path = dir.filePath("Household.wlt");
        EXPECT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
            // The inner addCategory runs before the addCard that takes its result, so Money
            // exists, below Cards, when Bank is added. The wallet ends up with two cards and two
            // categories.
            const uint64_t cards = addCategory(wallet, "Cards");
            addCard(wallet, "Visa", cards);
            addCard(wallet, "Bank", addCategory(wallet, "Money", cards));
        }));
        return path;
    }
    WalletDocument* open(const QString& path)
    {
        if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        // value(0) gives null when the list is empty. Taking the first document relies on a test
        // having just one open.
        WalletDocument* document = app->documentController().documents().value(0);
        if (document)
            document->window()->show();
        return document;
    }
    static QString label(QWidget& window, const QString& name)
    {
        auto* found = window.findChild<QLabel*>(name);
        // A missing label yields a text that contains its name, so the failed comparison says
        // which one was not found and no null pointer is followed.
        return found ? found->text() : QStringLiteral("<missing %1>").arg(name);
    }

    QTemporaryDir dir;
};

TEST_F(MaintenanceWindowsTest, CheckReportOfAHealthyWallet)
{
    WalletDocument* document = open(makeFixture());
    ASSERT_NE(document, nullptr);
    CheckFileController::showCheckFileWithParent(document->window(), document->walletFile());
    auto* report = document->window()->findChild<CheckFileController*>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(label(*report, "ValidLabel"), "YES");
    EXPECT_EQ(label(*report, "RootPresentLabel"), "YES");
    EXPECT_EQ(label(*report, "TruncatedLabel"), "NO");
    for (const char* count :
         {"NumInvalidBlksLabel", "NumLostBlksLabel", "NumOverUsedLabel", "NumTruncatedLabel", "NumAtRiskBlksLabel"})
        EXPECT_EQ(label(*report, count), "0") << count;
    // The report counts in blocks of 512 bytes and must cover the whole file: one of 10240 bytes
    // has to show 20.
    const qint64 fileBlocks = QFileInfo(document->walletFile().filePath()).size() / 512;
    EXPECT_EQ(label(*report, "NumFileBlksLabel"), QString::number(fileBlocks));
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*report, "check-file-report", &png));
    apptesting::click(*report, "doneButton");
    EXPECT_FALSE(report->isVisible());
}

TEST_F(MaintenanceWindowsTest, ChecksOfAWalletFileWithoutDatabaseShowTheErrorAndOpenNothing)
{
    // No file is opened on this object, so both windows must stop with an error before they are
    // created.
    WalletDatabaseFile closed;
    QWidget parent;
    // The expected text is taken from the error itself, so the test does not depend on its
    // wording.
    const QString expected = WalletError::errorWithCode(15).localizedDescription();
    seams.alerts.expect(expected);
    CheckFileController::showCheckFileWithParent(&parent, closed);
    seams.alerts.expect(expected);
    ValidateCardsController::showValidateCardsWithParent(&parent, closed);
    // The windows are dialogs that become children of the parent, so finding no dialog there shows
    // that neither was created.
    EXPECT_EQ(parent.findChild<QDialog*>(), nullptr);
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown()[0].parentWindow, &parent);
}

TEST_F(MaintenanceWindowsTest, SizesInDecimalUnitsWithOneDecimal)
{
    // Up to 9999 the plain number of bytes is shown, and from 10000 on it is divided by powers of
    // 1000, so 1234567 becomes 1.2 MB. The unit is chosen before rounding, which is why 999999
    // reads 1000.0 KB and does not move on to 1.0 MB.
    const QList<QPair<int64_t, QString>> cases{{0, "0 bytes"},         {9999, "9999 bytes"},    {10000, "10.0 KB"},
                                               {999999, "1000.0 KB"},  {1000000, "1.0 MB"},     {1234567, "1.2 MB"},
                                               {1000000000, "1.0 GB"}, {25000000000, "25.0 GB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(WalletInfoModel::sizeText(bytes), text) << bytes;
}

TEST_F(MaintenanceWindowsTest, InformationWindowShowsTheFileAndConvertsItsFormatBothWays)
{
    const QString path = makeFixture();
    WalletDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    QAction* getInfo = document->window()->menu().action("getInfoAction");
    ASSERT_NE(getInfo, nullptr);
    // Brings the enabled state up to date with the open wallet. A disabled QAction ignores
    // trigger, so the window would not appear without it.
    document->window()->menu().validate();
    ASSERT_TRUE(getInfo->isEnabled());
    getInfo->trigger();
    auto* info = document->window()->findChild<GetInfoController*>();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    WalletInfoModel& model = info->model();
    // Watches the model from here to the end of the test, including the conversion, and aborts on
    // a change the model announces wrongly.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    WalletDatabaseFile& wallet = document->walletFile();
    EXPECT_EQ(label(*info, "nameLabel"), wallet.displayName());
    // The expected text is formatted with the same locale and format as the label, so the test
    // passes under other system settings too.
    EXPECT_EQ(label(*info, "dateLabel"), QLocale().toString(wallet.dateModified().toLocalTime(), QLocale::ShortFormat));
    auto value = [&](int row) { return model.index(row, WalletInfoModel::ValueColumn).data().toString(); };
    auto caption = [&](int row) { return model.index(row, WalletInfoModel::LabelColumn).data().toString(); };
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(caption(0), "Size:");
    EXPECT_EQ(value(0), WalletInfoModel::sizeText(QFileInfo(path).size()));
    EXPECT_EQ(caption(1), "Format:");
    EXPECT_EQ(value(1), "Version 13");
    EXPECT_EQ(value(2), QLocale().toString(wallet.passwordTime().toLocalTime(), QLocale::ShortFormat));
    EXPECT_EQ(value(3), "2");
    EXPECT_EQ(value(4), "2");
    EXPECT_EQ(value(5), QString::number(wallet.availableSections()));
    EXPECT_EQ(caption(5), "Available Sections:");
    // Row 6 is one past the last of the six rows and must give an empty caption.
    EXPECT_EQ(WalletInfoModel::labelForRow(6), "");
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*info, "wallet-info", &png));

    // Other rows do nothing; the format row asks, and Cancel changes nothing.
    info->doubleClickRow(0);
    // Button 1 is "Cancel" in the list checked below.
    seams.alerts.expect("Convert Wallet Format", 1);
    info->doubleClickRow(1);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "This wallet currently uses format version 13. It will be converted to version 12.");
    EXPECT_EQ(seams.alerts.shown()[0].buttons, (QStringList{"OK", "Cancel"}));
    EXPECT_EQ(value(1), "Version 13");

    // A conversion shows two alerts, the question and then the report of success, so two answers
    // are queued. Together with the cancelled question that makes the three alerts counted below.
    seams.alerts.expect("Convert Wallet Format", 0);
    seams.alerts.expect("Wallet Converted", 0);
    auto* table = info->findChild<QTableView*>("infoTable");
    ASSERT_NE(table, nullptr);
    const QRect formatRow = table->visualRect(model.index(1, 1));
    // A row outside the visible part would not receive the mouse events, so the position is
    // checked before clicking.
    ASSERT_TRUE(table->viewport()->rect().contains(formatRow.center()));
    // A real double click begins with a single one, so both are sent, and the single click must
    // not open an alert of its own.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, formatRow.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, formatRow.center());
    ASSERT_EQ(seams.alerts.shown().size(), 3);
    EXPECT_EQ(seams.alerts.shown()[2].informativeText, "The wallet was converted successfully.");
    EXPECT_EQ(value(1), "Version 12");
    // Checked on the wallet as well, so the new text in the window is known to reflect a real
    // change of format.
    EXPECT_EQ(wallet.getDatabaseVersion(), 12);

    // A version-12 wallet is offered 13.
    seams.alerts.expect("Convert Wallet Format", 1);
    info->doubleClickRow(1);
    EXPECT_EQ(seams.alerts.shown()[3].informativeText,
              "This wallet currently uses format version 12. It will be converted to version 13.");
    EXPECT_EQ(value(1), "Version 12");
}

TEST_F(MaintenanceWindowsTest, InvalidCardsOfAHealthyWalletAreNone)
{
    WalletDocument* document = open(makeFixture());
    ASSERT_NE(document, nullptr);
    ValidateCardsController::showValidateCardsWithParent(document->window(), document->walletFile());
    auto* window = document->window()->findChild<ValidateCardsController*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(label(*window, "resultLabel"), "0 invalid cards found.");
    EXPECT_EQ(window->findChild<QTableWidget*>("cardsTableView")->rowCount(), 0);
    apptesting::click(*window, "doneButton");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MaintenanceWindowsTest, ADamagedCardIsListedWithItsFaultyField)
{
    const QString path = makeFixture();
    constexpr uint16_t kFontSize = 0x0019; // belongs to free-form cards only
    uint64_t cardsId = 0;
    {
        // The wallet is opened through the model only to learn the id of the category, and it is
        // closed again before the engine opens the same file.
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()) && wallet.loadCategories());
        cardsId = wallet.categories().first()->objectid();
        wallet.close();
    }
    {
        DBWallet::Wallet engine;
        bool created = false;
        // The engine calls return 0 on success, so the comparisons with 0 stop the test at the
        // first step that fails.
        ASSERT_EQ(engine.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), 0u);
        DBWallet::DDCardRec card;
        ASSERT_EQ(card.CreateCard(L"Broken", cardsId, 17, ~uint64_t(0)), 0u);
        // The card is otherwise valid, so this one field is what the validation has to find and
        // name.
        ASSERT_EQ(card.PutShortField(kFontSize, 12), 0u);
        ASSERT_EQ(engine.addCard(card, true), 0u);
        // The card has to be committed before the engine closes, because the document opened below
        // reads the wallet from the file.
        ASSERT_EQ(engine.commit(), 0u);
        engine.close();
    }
    WalletDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    ValidateCardsController::showValidateCardsWithParent(document->window(), document->walletFile());
    auto* window = document->window()->findChild<ValidateCardsController*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(label(*window, "resultLabel"), "1 invalid cards found.");
    auto* table = window->findChild<QTableWidget*>("cardsTableView");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "Broken");
    EXPECT_EQ(table->item(0, 1)->text(), "Cards");
    // Only the presence of an error text is checked, not its wording. The field number next to it
    // is compared exactly, as four hexadecimal digits with leading zeros.
    EXPECT_FALSE(table->item(0, 2)->text().isEmpty());
    EXPECT_EQ(table->item(0, 3)->text(), "0019");
    EXPECT_TRUE(apptesting::grabToPng(*window, "invalid-cards"));

    // A row without an entry for the category. Its field number 0xBEEF also shows that the
    // hexadecimal digits are in lower case.
    const QVariantMap unnamed{
        {"CardName", "X"}, {"CardError", "e"}, {"InvalidField", QVariant::fromValue(quint16(0xBEEF))}};
    EXPECT_EQ(ValidateCardsController::cellText(unnamed, 1), "") << "no category found";
    EXPECT_EQ(ValidateCardsController::cellText(unnamed, 3), "beef");
    EXPECT_EQ(ValidateCardsController::cellText(QVariantMap{{"CardName", "X"}}, 3), "") << "no field at fault";
}

} // namespace
