// The other process of the memory check after a wallet window closes: a fresh process, linked as
// the program is (its freed memory wiped), that opens a wallet of one payment card in the shell,
// shows the card in the windows its arguments name, closes the wallet window by its key and, once
// the window is gone, searches its writable memory, freed blocks included, for the card's number,
// its notes and the wallet's password, as UTF-8 and UTF-16. Each copy found fails its one test.
// Arguments: any of "preview" (the Preview tab), "properties" (the properties window, a value
// being edited), "search" (search results), "print" (the printed selection), "copy" (the number's
// copy menu, used); the Card tab is always shown.
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/ContextMenuController.h"
#include "app/MainMenu.h"
#include "app/WalletApplication.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/search/SearchController.h"
#include "app/search/SearchResultsModel.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "base/testing/SecretInMemory.h"
#include "cardui/CardLayoutView.h"
#include "cardui/FieldCopyMenu.h"
#include "cardui/PropertiesFieldsPage.h"
#include "cardui/PropertiesViewController.h"
#include "cardui/layout/CardLayoutItem.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// A payment card (type 0) and its number field.
constexpr uint32_t kPaymentCard = 0;
constexpr uint16_t kCardNumberField = 0x8018;

struct Searched {
    const char* name;
    ScrambledSecret secret;
};

const Searched kPassword{"the password", ScrambledSecret::of("Pw-6Tq1-Marigold-Vane")};
// As stored, and as the copy menu puts it on the clipboard.
const Searched kNumber{"the card number", ScrambledSecret::of("4929 1830 0714 6627")};
const Searched kCopiedNumber{"the copied card number", ScrambledSecret::of("4929183007146627")};
const Searched kNotes{"the notes", ScrambledSecret::of("Nt-Q7k2Z-Lantern-Reef")};

QString g_walletPath;
QSet<QString> g_shown;

// Overwrites the characters of a copy only the test holds.
void wipeTestCopy(QString& text)
{
    if (text.isDetached() && !text.isEmpty())
        std::memset(static_cast<void*>(text.data()), 0, size_t(text.size()) * 2);
    text.clear();
}

// Writes the wallet in another process, so that writing leaves nothing here.
bool writeWalletInChild(const QString& path)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // (This process ends at once: its copies need no wiping.)
        const bool made = makeWallet(path, kPassword.secret.plain(), QString(), [](WalletDatabaseFile& wallet) {
            const uint64_t card = addCard(wallet, "Visa", addCategory(wallet, "Cards"), kPaymentCard);
            wallet.updateCardFieldValue(card, kCardNumberField, kNumber.secret.plain());
            wallet.updateCardNotes(card, kNotes.secret.plain() + "\nthe branch in Harbour Street");
        });
        _exit(made ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SecretsAfterWindowsClose : public ShellTest {
protected:
    // Renders the window as the screen would.
    static void paint(QWidget& window) { (void)window.grab(); }

    void showPreview(WalletWindow& window)
    {
        auto* tabs = window.findChild<QTabWidget*>("cardColumnTabs");
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(1);
        paint(window);
    }
    void showProperties(WalletWindow& window)
    {
        window.findChild<QAction*>("togglePropertiesAction")->trigger();
        auto* editor = window.findChild<PropertiesViewController*>("propertiesWindow");
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        // The number's cell being edited.
        const auto card = std::static_pointer_cast<CardObject>(editor->selectedObject()->shared_from_this());
        for (int row = 0; row < card->fieldList()->size(); ++row)
            if (card->fieldList()->at(row)->fieldId() == kCardNumberField)
                editor->fieldsPage().selectRow(row);
        editor->fieldsPage().doClickOnFieldsTable();
        ASSERT_NE(editor->fieldsPage().valueEditor(), nullptr);
        paint(*editor);
    }
    void showSearchResults(WalletWindow& window)
    {
        QTest::keyClicks(window.search().searchField(), "Harbour");
        ASSERT_TRUE(apptesting::waitUntil([&] { return window.search().results().rowCount() == 1; }));
        paint(window);
    }
    void printSelection(WalletDocument& document)
    {
        const QString pdf = home.filePath("printed.pdf");
        seams.modal.expect([pdf](QDialog& dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(&dialog);
            ASSERT_NE(printDialog, nullptr);
            printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            printDialog->printer()->setOutputFileName(pdf);
            dialog.done(QDialog::Accepted);
        });
        document.printSelection();
        ASSERT_TRUE(seams.modal.allRun());
    }
    void copyNumber(WalletWindow& window)
    {
        auto* face = window.findChild<CardLayoutView*>("cardLayoutView");
        ASSERT_NE(face, nullptr);
        for (int y = 0; y < face->height(); y += 2)
            for (int x = 0; x < face->width(); x += 2) {
                const auto item = face->itemAtPoint(QPointF(x, y));
                if (!item || !item->isCreditCardNumber)
                    continue;
                QMenu* menu = face->menuAtPoint(QPointF(x, y));
                ASSERT_NE(menu, nullptr);
                emit menu->aboutToShow();
                window.contextMenus().fieldCopyMenu().fieldCopyMenuItem()->trigger();
                return;
            }
        FAIL() << "no card number on the face";
    }

    ScratchFolder home;
};

TEST_F(SecretsAfterWindowsClose, NothingOfTheCardIsLeftOnceTheWindowIsGone)
{
    seams.modal.expect([](QDialog& dialog) {
        QString typed = kPassword.secret.plain();
        apptesting::typeInto(dialog, "passwordField", typed);
        wipeTestCopy(typed);
        apptesting::click(dialog, "okButton");
    });
    ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(g_walletPath)));
    ASSERT_EQ(app->documentController().documents().size(), 1);
    WalletDocument& document = *app->documentController().documents().first();
    QPointer<WalletWindow> window = document.window();
    ASSERT_TRUE(window);
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_NE(document.getSelectedWalletObject(), nullptr);
    ASSERT_TRUE(document.getSelectedWalletObject()->isCard());
    paint(*window);

    if (g_shown.contains("copy"))
        copyNumber(*window);
    if (g_shown.contains("preview"))
        showPreview(*window);
    if (g_shown.contains("properties"))
        showProperties(*window);
    if (g_shown.contains("search"))
        showSearchResults(*window);
    if (g_shown.contains("print"))
        printSelection(document);

    const QKeySequence close = window->menu().action("closeAction")->shortcut();
    ASSERT_FALSE(close.isEmpty());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, close);
    ASSERT_TRUE(app->documentController().documents().isEmpty()) << "closed by its key";
    // Deleted as the program's loop would delete it once the key's handler has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull()) << "the window is deleted";
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const Searched& each : {kPassword, kNumber, kCopiedNumber, kNotes})
        for (const auto& [width, encoding] : {std::pair{size_t(1), "UTF-8"}, std::pair{size_t(2), "UTF-16"}})
            EXPECT_FALSE(inMemory(each.secret, width)) << each.name << " in " << encoding;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        g_shown.insert(QString::fromUtf8(argv[i]));
    const PrivateHome home;
    const ScratchFolder folder;
    g_walletPath = folder.filePath("secrets.wlt");
    // The search's own calls are made, and nothing of the card is here, before the wallet is read.
    for (const Searched& each : {kPassword, kNumber, kCopiedNumber, kNotes})
        if (inMemory(each.secret, 1) || inMemory(each.secret, 2)) {
            std::fprintf(stderr, "%s in memory before the wallet was read\n", each.name);
            return 2;
        }
    if (!writeWalletInChild(g_walletPath)) {
        std::fprintf(stderr, "the wallet could not be written\n");
        return 2;
    }
    WalletApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
