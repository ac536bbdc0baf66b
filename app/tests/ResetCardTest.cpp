/*
 * Drives the security manager's reset card pages with scripted clicks and checks what the wallet,
 * the window's notice and the printed or scanned card hold afterwards. The dialogs are modal, so a
 * test first queues a handler on seams.modal and only then makes the call that opens the dialog;
 * the handler clicks through the pages and ends it, and the checks after the call see the outcome.
 * openWallet has to run first, as it makes the wallet file and the window. The code and the
 * printout are read back by outside programs, zbarimg and pdftotext, which must be installed.
 */
#include "AppTestSupport.h"
#include "SecurityManagerTestSupport.h"

#include "app/SecurityManagerController.h"
#include "app/WalletDocument.h"
#include "app/testing/AppTestKit.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// Compared whole with the notes of a created card, so the two have to agree to the letter, blank
// lines and quotation marks included.
const QString kInstructions =
    "Print or write down a copy of this card and put it in a safe location where it will not be lost and you will "
    "always remember to look for it.\n\nUse this information to recover after you have lost or forgotten your "
    "password.\n\nTo use, tap \"Forgot Password?\" on the password entry screen, then on the Password Reset screen "
    "enter Key1 - Key4 into the fields. Or if using one of our mobile versions of Kestrin, you may scan the QR Code "
    "on your printed card.";

// Finds the label by its object name at any depth below the dialog; a label of that name has to
// exist.
QString labelText(QDialog& dialog, const QString& name) { return dialog.findChild<QLabel*>(name)->text(); }

// The security manager from its main page to the card-created page.
void createCard(QDialog& dialog, const QString& location)
{
    apptesting::click(dialog, "resetCardButton");
    EXPECT_EQ(currentPageName(dialog), "resetCardMainPage");
    // Seeing what the card is makes none: the suggestion stays until there is one.
    auto* notice =
        dialog.parentWidget() ? dialog.parentWidget()->findChild<QWidget*>("eprNotificationButton") : nullptr;
    // isVisibleTo tells whether the notice would show if its window did, so this does not depend
    // on the window being on screen. The dialog needs the wallet window as its parent; without it,
    // or without a notice in it, the expectation fails.
    EXPECT_TRUE(notice && notice->isVisibleTo(dialog.parentWidget()));
    apptesting::click(dialog, "resetCardMainNextButton");
    apptesting::typeInto(dialog, "safeLocationField", location);
    apptesting::click(dialog, "safeLocationNextButton");
    EXPECT_EQ(currentPageName(dialog), "chooseCategoryPage");
    // Goes on with whatever the page has selected. Callers rely on this: the card lands in the one
    // category there is, or in "My Cards" when the wallet has none.
    apptesting::click(dialog, "chooseCategoryNextButton");
    apptesting::click(dialog, "createCardNextButton");
    // The dialog is left open on this page, so the handler that called must still leave the page
    // and close the dialog, or the call that opened it does not return.
    EXPECT_EQ(currentPageName(dialog), "cardCreatedPage");
}

// Writes the picture to a file and has zbarimg decode it. Gives "(not written)" when the file
// cannot be written and an empty text when zbarimg does not start or finds no code, so a
// comparison with the expected address fails in either case.
QString scan(const QByteArray& png)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size())
        return "(not written)";
    // Closing flushes the data, which the other process would otherwise not be sure to find in the
    // file.
    out.close();
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", file});
    zbar.waitForFinished(20000);
    // zbarimg ends the decoded text with a line break, which trimmed takes off.
    return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

// Members go in reverse order of declaration: the document first, then the directory with its
// file, and the scripted seams last, so nothing the document does at its end finds them gone.
class ResetCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before and after a test, so what one test leaves behind does not reach the next.
        resetApplicationState();
        // Only names the file; openWallet makes it.
        path = dir.filePath("Keys.wlt");
    }
    void TearDown() override
    {
        // The window is deleted before the wallet it shows is closed. Both steps are conditional
        // because a test may fail before there is a window, or close the wallet itself.
        if (document.window())
            delete document.window();
        if (document.walletFile().isOpen())
            document.walletFile().close();
        resetApplicationState();
    }
    // Makes the file, opens and unlocks it, loads the categories and builds the window last, so
    // the window starts with a complete wallet. A failed ASSERT leaves only this function: the
    // test that called it carries on.
    void openWallet(bool withCategory = true, const QString& password = "pw")
    {
        ASSERT_TRUE(makeWallet(path, password));
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        // A wallet made with an empty password must report that it has none and is given none; any
        // other has to accept the password it was made with.
        ASSERT_TRUE(password.isEmpty() ? document.walletFile().isNoPasswordWallet()
                                       : document.walletFile().providePassword(password));
        ASSERT_TRUE(document.walletFile().loadCategories());
        // Without this step categoryId stays 0 and the wallet has no category at all.
        if (withCategory)
            categoryId = addCategory(document.walletFile(), "Personal");
        document.setFileURL(QUrl::fromLocalFile(path));
        document.makeWindowControllers();
    }
    // Looks the button up on each call and gives null if the window has none; the window itself
    // must exist.
    QPushButton* notice() const { return document.window()->findChild<QPushButton*>("eprNotificationButton"); }

    apptesting::ScriptedSeams seams;
    QTemporaryDir dir;
    QString path;
    uint64_t categoryId = 0;
    WalletDocument document;
};

// The notice shows whenever the wallet has no card its key opens: a look at the card's pages (from
// the notice itself, or the security manager), leaving them with Cancel, once hid it for good.
TEST_F(ResetCardTest, TheNoticeStaysUntilACardIsMadeWhateverPagesWereSeen)
{
    openWallet();
    ASSERT_TRUE(notice());
    const auto shown = [this] { return notice()->isVisibleTo(document.window()); };
    EXPECT_TRUE(shown());
    EXPECT_TRUE(apptesting::grabToPng(*document.window(), "wallet-window-reset-card-notice"));

    // Queued before the click below, because that click opens the dialog and returns only when the
    // handler has ended it.
    seams.modal.expect([](QDialog& dialog) {
        EXPECT_EQ(currentPageName(dialog), "resetCardMainPage");
        apptesting::click(dialog, "resetCardMainCancelButton");
    });
    notice()->click();
    ASSERT_TRUE(seams.modal.allRun());
    EXPECT_TRUE(shown()) << "no card was made";
    // Looking at the page and cancelling must not set the flag either.
    EXPECT_FALSE(document.walletFile().dontNotifyIfNoResetKey());

    // The second way in goes one page further before it cancels. Cancel on the location page leads
    // back to the main page, whose Done button closes the dialog.
    seams.modal.expect([](QDialog& dialog) {
        apptesting::click(dialog, "resetCardButton");
        apptesting::click(dialog, "resetCardMainNextButton");
        apptesting::click(dialog, "safeLocationCancelButton");
        apptesting::click(dialog, "doneButton");
    });
    document.showSecurityManager();
    ASSERT_TRUE(seams.modal.allRun());
    EXPECT_TRUE(shown());

    // A wallet in which an earlier visit left the flag set shows the notice too.
    document.walletFile().setDontNotifyIfNoResetKey(true);
    // The flag was set straight on the wallet, so the window has to be told to work out the notice
    // again.
    document.updateEPRNotification();
    EXPECT_TRUE(shown());

    seams.modal.expect([](QDialog& dialog) {
        // createCard checks on its way that the notice is still up, so only the finished card can
        // account for its going.
        createCard(dialog, "Desk");
        apptesting::click(dialog, "cardCreatedDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    document.showSecurityManager();
    ASSERT_TRUE(seams.modal.allRun());
    EXPECT_FALSE(shown()) << "the wallet has its card";
}

TEST_F(ResetCardTest, ACreatedCardHoldsKeysDateLocationInstructionsAndAScannableCode)
{
    openWallet();
    EXPECT_TRUE(notice()->isVisibleTo(document.window()));
    seams.modal.expect([&](QDialog& dialog) {
        createCard(dialog, "Top drawer");
        EXPECT_TRUE(apptesting::grabToPng(dialog, "reset-card-created"));
        apptesting::click(dialog, "cardCreatedDoneButton");
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    // Returns when the handler has closed the dialog, so the locals the handler captured by
    // reference are still alive while it runs.
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    // The test does not call updateEPRNotification here: making the card through the dialog has to
    // hide the notice by itself.
    EXPECT_FALSE(notice()->isVisibleTo(document.window()));

    WalletDatabaseFile& wallet = document.walletFile();
    const std::shared_ptr<CardObject> card = wallet.getEmergencyResetCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(wallet.parentOfObjectWithID(card->objectid())->objectid(), categoryId);
    // The keys stand unescaped in the query of the scanned address, so they may hold only
    // characters that need no escaping there. An "&" inside a key, for one, would end its value
    // early.
    const QRegularExpression unreserved("^[A-Za-z0-9._~-]+$");
    const QStringList keys{card->key0(), card->key1(), card->key2(), card->key3()};
    for (const QString& key : keys)
        EXPECT_TRUE(unreserved.match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(card->paperCopyLocation(), "Top drawer");
    EXPECT_EQ(card->notes(), kInstructions);
    // The card stores the date as text in the short format of the user's locale, so the expected
    // text is formed the same way and looked for in all fields, whatever the position.
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    bool hasDate = false;
    for (const std::shared_ptr<CardField>& field : *card->fieldList())
        hasDate = hasDate || field->stringValue() == today;
    EXPECT_TRUE(hasDate) << today.toStdString();

    EXPECT_EQ(card->picturePosition(), 5u);
    EXPECT_EQ(QFileInfo(card->embeddedPicturePath()).fileName(), "QRCode.png");
    const QByteArray png = card->pictureObject().toByteArray();
    ASSERT_FALSE(png.isEmpty());
    // The expected address is built from the card's own fields, so picture and fields cannot drift
    // apart: keys a, b, c and d must scan as kestrin:/resetpassword/?key0=a&key1=b&key2=c&key3=d.
    EXPECT_EQ(
        scan(png),
        QString("kestrin:/resetpassword/?key0=%1&key1=%2&key2=%3&key3=%4").arg(keys[0], keys[1], keys[2], keys[3]));
}

TEST_F(ResetCardTest, PrintingTheCardToAPdfShowsItsKeysAndName)
{
    openWallet();
    const QString pdf = dir.filePath("card.pdf");
    // The Print button opens a second dialog while this handler is still running. The handler
    // queued next serves it, and the click returns once it is done, with the setup page showing.
    seams.modal.expect([&](QDialog& dialog) {
        createCard(dialog, "Safe");
        apptesting::click(dialog, "cardCreatedPrintButton");
        EXPECT_EQ(currentPageName(dialog), "setupCompletePage");
        EXPECT_EQ(labelText(dialog, "setupCompleteLocationLabel"), "Safe");
        apptesting::click(dialog, "setupCompleteDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    seams.modal.expect([pdf](QDialog& dialog) {
        auto* printDialog = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_NE(printDialog, nullptr);
        // The output has to be set before the dialog is accepted, since the card is then printed
        // with these settings. Writing a PDF file also spares the test a real printer.
        printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        printDialog->printer()->setOutputFileName(pdf);
        dialog.done(QDialog::Accepted);
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    const std::shared_ptr<CardObject> card = document.walletFile().getEmergencyResetCard();
    ASSERT_TRUE(card);
    QProcess pdftotext;
    // The "-" sends the text to standard output instead of a file beside the PDF.
    pdftotext.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    // Long values wrap: compare with the line breaks as spaces; the font's ligatures ("ff" in a key)
    // come back as their letters.
    const QString text =
        QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
    EXPECT_TRUE(text.contains(card->name())) << text.toStdString();
    for (const QString& key : {card->key0(), card->key1(), card->key2(), card->key3()})
        EXPECT_TRUE(text.contains(key)) << key.toStdString() << "\n" << text.toStdString();
}

TEST_F(ResetCardTest, TheCategoryOutlineListsCategoriesWithTheirIcons)
{
    openWallet();
    // Gives the category a card, so that finding no rows below it shows the outline leaves cards
    // out.
    addCard(document.walletFile(), "Visa", categoryId);
    seams.modal.expect([](QDialog& dialog) {
        apptesting::click(dialog, "resetCardButton");
        apptesting::click(dialog, "resetCardMainNextButton");
        // The location was left empty, which does not hold the page back.
        apptesting::click(dialog, "safeLocationNextButton");
        auto* outline = dialog.findChild<QTreeView*>("categoryOutline");
        ASSERT_TRUE(outline && outline->model());
        // The one category, without its card, selected and with its small icon.
        ASSERT_EQ(outline->model()->rowCount(), 1);
        const QModelIndex row = outline->model()->index(0, 0);
        EXPECT_EQ(row.data().toString(), "Personal");
        EXPECT_EQ(outline->model()->rowCount(row), 0);
        // This preselection is what lets createCard pass the page without choosing.
        EXPECT_EQ(outline->currentIndex(), row);
        EXPECT_FALSE(row.data(Qt::DecorationRole).value<QImage>().isNull());
        apptesting::click(dialog, "chooseCategoryCancelButton");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
}

TEST_F(ResetCardTest, AWalletWithoutCategoriesGetsMyCards)
{
    // No category is added, so the page has none to offer.
    openWallet(false);
    seams.modal.expect([](QDialog& dialog) {
        createCard(dialog, "");
        // An empty location is said so.
        apptesting::click(dialog, "cardCreatedNoPrinterButton");
        // Both spaces after the colon belong to the text.
        EXPECT_TRUE(labelText(dialog, "noPrinterKeysLabel").startsWith("Key1:  "));
        apptesting::click(dialog, "wroteItDownButton");
        EXPECT_EQ(labelText(dialog, "setupCompleteLocationLabel"), "No Location Given.");
        apptesting::click(dialog, "setupCompleteDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    const std::shared_ptr<CardObject> card = document.walletFile().getEmergencyResetCard();
    ASSERT_TRUE(card);
    // The wallet had no category, so this one was made along with the card.
    EXPECT_EQ(document.walletFile().parentOfObjectWithID(card->objectid())->name(), "My Cards");
}

TEST_F(ResetCardTest, TheManagePagesEditViewAndDeleteTheCard)
{
    openWallet();
    seams.modal.expect([](QDialog& dialog) {
        createCard(dialog, "Desk");
        apptesting::click(dialog, "cardCreatedDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    // Asserted, because the rest of the test works on the card made in this first visit.
    ASSERT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    const std::shared_ptr<CardObject> card = document.walletFile().getEmergencyResetCard();
    ASSERT_TRUE(card);

    // From the notice's manage mode: the keys, a new location, then View Card.
    seams.modal.expect([&](QDialog& dialog) {
        EXPECT_EQ(currentPageName(dialog), "manageCardPage");
        apptesting::click(dialog, "manageCardNoPrinterButton");
        EXPECT_EQ(labelText(dialog, "noPrinterKeysLabel"),
                  QString("Key1:  %1\nKey2:  %2\nKey3:  %3\nKey4:  %4")
                      .arg(card->key0(), card->key1(), card->key2(), card->key3()));
        // Back leads to the manage page again, where the next button is.
        apptesting::click(dialog, "noPrinterBackButton");
        apptesting::click(dialog, "editLocationButton");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("safeLocationField")->text(), "Desk");
        apptesting::typeInto(dialog, "safeLocationField", "Bank vault");
        apptesting::click(dialog, "safeLocationNextButton");
        // When a card is being made the same Next button leads on to the categories; when its
        // location is edited it leads back here.
        EXPECT_EQ(currentPageName(dialog), "manageCardPage");
        // The handler ends with this click, so View Card has to close the dialog itself.
        apptesting::click(dialog, "viewCardButton");
    });
    // This mode opens the dialog on the manage page instead of the main page.
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document,
                                                                     SecurityManagerController::Mode::ManageResetCard));
    EXPECT_EQ(document.walletFile().getEmergencyKeyPaperLocation(), "Bank vault");
    // View Card leaves the card selected in the document.
    ASSERT_TRUE(document.getSelectedWalletObject());
    EXPECT_EQ(document.getSelectedWalletObject()->objectid(), card->objectid());

    // One click has to do it all: ask, delete, tell the user and close the dialog. The two alerts
    // are queued below in the order they come.
    seams.modal.expect([](QDialog& dialog) { apptesting::click(dialog, "deleteCardButton"); });
    seams.alerts.expect("Are you sure you want to delete the Emergency Password Reset Key Card? If you delete this "
                        "card, you won't be able to reset your password if you forget it.",
                        0);
    seams.alerts.expect("The Emergency Password Reset Key Card has been deleted.");
    ASSERT_TRUE(notice());
    // Hidden by hand first, so the last check passes only if deleting the card brings the notice
    // back.
    notice()->setVisible(false);
    document.showResetCardManager();
    EXPECT_FALSE(document.walletFile().isEmergencyResetAvailable());
    EXPECT_FALSE(document.walletFile().dontNotifyIfNoResetKey());
    EXPECT_TRUE(notice()->isVisibleTo(document.window()));
}

} // namespace

TEST_F(ResetCardTest, ACardMadeWithoutAPasswordIsMadeAgainWhenOneIsSetAndTheUserIsTold)
{
    // An empty password makes a wallet without one, the state this test starts from.
    openWallet(true, QString());
    QStringList oldKeys;
    seams.modal.expect([&](QDialog& dialog) {
        createCard(dialog, "Top drawer");
        const std::shared_ptr<CardObject> made = document.walletFile().getEmergencyResetCard();
        ASSERT_TRUE(made);
        // Copied now, while the card still has its first keys; saving the password below replaces
        // them.
        oldKeys = {made->key0(), made->key1(), made->key2(), made->key3()};
        apptesting::click(dialog, "cardCreatedDoneButton");
        apptesting::click(dialog, "setPasswordButton");
        ASSERT_EQ(currentPageName(dialog), "newPasswordPage");
        apptesting::typeInto(dialog, "newPasswordField", "n3w");
        apptesting::typeInto(dialog, "newConfirmField", "n3w");
        // Queued just before the Save click that brings it up, and answered with 0, after which
        // the manage page is offered.
        seams.alerts.expect("Your Emergency Password Reset Key Card has new keys.", 0);
        apptesting::click(dialog, "newPasswordSaveButton");
        EXPECT_EQ(currentPageName(dialog), "manageCardPage") << "offered to print or write it down";
        apptesting::click(dialog, "manageCardDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    EXPECT_TRUE(seams.alerts.allAnswered());
    // Guards the call of back() below, which needs a list that is not empty.
    ASSERT_FALSE(seams.alerts.shown().isEmpty());
    EXPECT_TRUE(
        seams.alerts.shown().back().informativeText.startsWith("Setting the password gave the wallet a new key"));

    // Asked for again after the dialog, as the card found earlier belonged to the wallet's old
    // key.
    const std::shared_ptr<CardObject> card = document.walletFile().getEmergencyResetCard();
    ASSERT_TRUE(card) << "the card answers for the wallet's new key";
    const QStringList keys{card->key0(), card->key1(), card->key2(), card->key3()};
    // The lists differ as soon as one key does; that the old keys no longer open the wallet is
    // tested at the end.
    EXPECT_NE(keys, oldKeys);
    EXPECT_EQ(card->paperCopyLocation(), "Top drawer");
    // The picture has to be made again along with the keys, or a scan would still give the old
    // ones.
    EXPECT_EQ(
        scan(card->pictureObject().toByteArray()),
        QString("kestrin:/resetpassword/?key0=%1&key1=%2&key2=%3&key3=%4").arg(keys[0], keys[1], keys[2], keys[3]));
    // Closed first, so the second object below reads what is in the file and not what this one
    // holds in memory.
    document.walletFile().close();

    WalletDatabaseFile reopened;
    ASSERT_TRUE(reopened.open(path, QString()));
    // The old keys are tried first, while the wallet is still locked and has been given no
    // password, so a refusal is due to the keys alone.
    EXPECT_FALSE(reopened.emergencyUnlockWithKey0(oldKeys[0], oldKeys[1], oldKeys[2], oldKeys[3]));
    EXPECT_TRUE(reopened.emergencyUnlockWithKey0(keys[0], keys[1], keys[2], keys[3]));
}
