#include "app/AppBundle.h"
#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/UserPreferences.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/services/NeighbourServices.h"
#include "app/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/CardOptionsPanelController.h"
#include "cardui/CardUiRegistration.h"
#include "cardui/FieldRowTable.h"
#include "cardui/PropertiesViewController.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardTemplate.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class CardPaneWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserPreferences::setValue("LatestBuild", 40000);
        UserPreferences::setValue("FlexViewShouldBeHidden", true);
        registerCardUi();
        app = std::make_unique<AppController>(40000);
        const QString path = dir.filePath("My Wallet.wlt");
        QFile::copy(AppBundle::pathForResource("My Wallet", "wlt"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        seams.modal.expect([](QDialog& dialog) {
            apptesting::typeInto(dialog, "passwordField", "sample");
            apptesting::click(dialog, "okButton");
        });
        ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
        document = app->documentController().documents().first();
        window = document->window();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        app->documentController().closeAllDocuments();
        app.reset();
        NeighbourServices::clear();
    }
    std::shared_ptr<CardObject> addCard(uint32_t type, const QString& name)
    {
        WalletDatabaseFile& wallet = document->walletFile();
        std::shared_ptr<CardObject> card;
        EXPECT_TRUE(wallet.addNewCardWithName(name, ~uint64_t(0), CardTemplate(type), wallet.categories().first().get(),
                                              &card));
        return card;
    }
    QWidget* control() const { return window->findChild<QWidget*>("cardDisplayTypeSegmentControl"); }
    QString title() const { return window->findChild<QLabel*>("cardPaneTitle")->text(); }

    apptesting::ScriptedSeams seams;
    ScratchFolder dir;
    std::unique_ptr<AppController> app;
    WalletDocument* document = nullptr;
    WalletWindow* window = nullptr;
};

TEST_F(CardPaneWindowTest, TheSelectionNamesThePaneAndEnablesTheDisplayType)
{
    ASSERT_NE(control(), nullptr);
    EXPECT_TRUE(control()->isVisibleTo(window)) << "in the status bar";
    auto note = addCard(18, "A Note");
    auto picture = addCard(20, "A Picture");
    auto plain = addCard(4, "A Password");
    document->selectWalletObject(note.get());
    EXPECT_EQ(title(), "A Note");
    EXPECT_FALSE(control()->isEnabled());
    document->selectWalletObject(plain.get());
    EXPECT_EQ(title(), "A Password");
    EXPECT_TRUE(control()->isEnabled());
    document->selectWalletObject(picture.get());
    EXPECT_FALSE(control()->isEnabled());
    document->selectWalletObject(document->walletFile().categories().first().get());
    EXPECT_EQ(title(), "");
    EXPECT_FALSE(control()->isEnabled());
}

TEST_F(CardPaneWindowTest, TheGridOfASampleCardAndTheOptionsSheetFromTheWalletMenu)
{
    std::shared_ptr<CardObject> card;
    for (const auto& object : *document->walletFile().categories().first()->children())
        if (object->isCard() && static_cast<CardObject&>(*object).isCreditCard())
            card = std::static_pointer_cast<CardObject>(object);
    ASSERT_NE(card, nullptr);
    document->selectWalletObject(card.get());
    control()->findChild<QAbstractButton*>("gridSegment")->click();
    QWidget* grid = window->findChild<QWidget*>("flexViewContainerView");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(apptesting::waitUntil([&] { return grid->isVisible(); }));
    auto* table = window->findChild<FieldRowTable*>("flexViewTableView");
    ASSERT_NE(table, nullptr);
    EXPECT_GT(table->model()->rowCount(), 3);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*grid, "grid-pane-sample-card", &shot)) << shot.toStdString();
    EXPECT_TRUE(apptesting::grabToPng(*window, "wallet-window-grid", &shot)) << shot.toStdString();
    EXPECT_EQ(document->walletFile().globalCardOptionViewType(), 2u);

    QAction* options = window->findChild<QAction*>("cardOptionsAction");
    ASSERT_NE(options, nullptr);
    window->menu().validate();
    ASSERT_TRUE(options->isEnabled());
    options->trigger();
    auto* panel = window->findChild<CardOptionsPanelController*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->button(0, 2)->isChecked()) << "the grid the pane shows";
    panel->button(0, 1)->click();
    EXPECT_FALSE(grid->isVisible()) << "the card face again";
    apptesting::click(*panel, "doneButton");
}

} // namespace

namespace {

TEST_F(CardPaneWindowTest, ViewPropertiesOpensTheEditorAndAnEmptySelectionClosesIt)
{
    QAction* toggle = window->findChild<QAction*>("togglePropertiesAction");
    ASSERT_NE(toggle, nullptr);
    window->menu().validate();
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->selectedObject(), document->getSelectedWalletObject());
    EXPECT_TRUE(editor->windowFlags().testFlag(Qt::Tool));
    document->selectWalletObject(nullptr);
    EXPECT_FALSE(editor->isVisible()) << "nothing to edit";
}

TEST_F(CardPaneWindowTest, TheAutoLockKeepsTheValueBeingTyped)
{
    auto card = addCard(4, "Typed Card");
    const uint64_t cardId = card->objectid();
    document->selectWalletObject(card.get());
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_NE(editor, nullptr);
    editor->selectRow(0);
    editor->doClickOnFieldsTable();
    auto* line = qobject_cast<QLineEdit*>(editor->valueEditor());
    ASSERT_NE(line, nullptr);
    line->setText("typed before the lock");
    const QString path = document->fileURL().toLocalFile();
    document->autolock();
    ASSERT_TRUE(document->isClosed());
    EXPECT_EQ(card->fieldList()->first()->stringValue(), "typed before the lock");

    WalletDatabaseFile reopened;
    ASSERT_TRUE(reopened.open(path, QString()));
    ASSERT_TRUE(reopened.providePassword("sample"));
    ASSERT_TRUE(reopened.loadCategories());
    auto stored = std::static_pointer_cast<CardObject>(reopened.objectWithID(cardId));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->fieldList()->first()->stringValue(), "typed before the lock");
    reopened.close();
}

} // namespace

namespace {

TEST_F(CardPaneWindowTest, ANewWalletWindowKeepsThePropertiesWindowAsTheUserLeftIt)
{
    const QString path = document->fileURL().toLocalFile();
    auto reopen = [&] {
        app->documentController().closeAllDocuments();
        seams.modal.expect([](QDialog& dialog) {
            apptesting::typeInto(dialog, "passwordField", "sample");
            apptesting::click(dialog, "okButton");
        });
        EXPECT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
        document = app->documentController().documents().first();
        window = document->window();
        // Whatever the window does at its first show has happened.
        QCoreApplication::processEvents();
    };
    auto editorShowing = [&] {
        auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
        return editor && editor->isVisible();
    };

    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_TRUE(editor && editor->isVisible());
    editor->resize(400, 480);
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    EXPECT_FALSE(editor->isVisible());

    reopen();
    EXPECT_FALSE(editorShowing()) << "hidden by the user: it stays hidden";
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->size(), QSize(400, 480)) << "at the size it had";

    reopen();
    EXPECT_TRUE(apptesting::waitUntil(editorShowing)) << "left showing: it shows again";
}

} // namespace
