#include "CardTestWallet.h"

#include "appkit/testing/AppTestKit.h"
#include "cardui/PropertiesFieldsPage.h"
#include "cardui/PropertiesViewController.h"
#include "passgen/window/GeneratePasswordController.h"
#include "ui_PropertiesFieldsPage.h"
#include "walletmodel/CardField.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Password card (type 4): Password 0x8018, a password field (type 9).
constexpr uint32_t kShippedGeneratorCard = 4;
constexpr uint32_t kShippedGeneratorField = 0x8018;

// The properties window with the generator window the program ships, each driven by its controls.
class PropertiesGeneratorWindowTest : public ::testing::Test {
protected:
    PropertiesGeneratorWindowTest() : editor(wallet.wallet, &window, generator)
    {
        window.resize(600, 400);
        window.show();
    }
    ~PropertiesGeneratorWindowTest() override { editor.hide(); }

    int rowOf(const std::shared_ptr<CardObject>& card, uint32_t fieldId)
    {
        const CardFieldList& fields = *card->fieldList();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i]->fieldId() == fieldId)
                return i;
        return -1;
    }
    QLineEdit* valueEditor() { return qobject_cast<QLineEdit*>(editor.fieldsPage().valueEditor()); }

    apptesting::ScriptedSeams seams;
    GeneratePasswordController generator;
    CardTestWallet wallet;
    QWidget window;
    PropertiesViewController editor;
};

struct GeneratorInsertCase {
    const char* name;
    QString stored;
    // Typed into the open cell and not yet saved; null: the cell is not being edited.
    QString typed;
    QString before;
};

} // namespace

// Insert and Close puts the password after what the field holds, one space between; an empty field
// gets the password alone. What is typed into the open cell counts: the click on Generate Password
// ends the editing.
TEST_F(PropertiesGeneratorWindowTest, InsertAndCloseAddsThePasswordAfterTheFieldsValue)
{
    const std::vector<GeneratorInsertCase> cases = {
        {"an empty field", "", QString(), ""},
        {"a value typed into the open cell", "", "9090", "9090 "},
        {"a stored value", "9090", QString(), "9090 "},
    };
    for (const GeneratorInsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = wallet.addCard(kShippedGeneratorCard, {{kShippedGeneratorField, c.stored}});
        editor.selectWalletObject(card.get());
        editor.showPropertiesView();
        editor.fieldsPage().selectRow(rowOf(card, kShippedGeneratorField));
        if (!c.typed.isNull()) {
            editor.fieldsPage().doClickOnFieldsTable();
            ASSERT_NE(valueEditor(), nullptr);
            valueEditor()->setText(c.typed);
        }
        QString made;
        seams.modal.expect([&](QDialog& generatorWindow) {
            apptesting::click(generatorWindow, "generateButton");
            made = generatorWindow.findChild<QLineEdit*>("passwordTextField")->text();
            apptesting::click(generatorWindow, "insertAndCloseButton");
        });
        QTest::mouseClick(editor.fieldsPage().ui().generatePasswordButton, Qt::LeftButton);
        EXPECT_TRUE(seams.modal.allRun());
        ASSERT_EQ(made.size(), 14) << made.toStdString();
        EXPECT_EQ(card->fieldById(kShippedGeneratorField)->stringValue(), c.before + made);
    }
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(editor, "properties-inserted-password", &shot)) << shot.toStdString();
}

// Closing the generator window leaves the field as it was.
TEST_F(PropertiesGeneratorWindowTest, ClosingTheGeneratorLeavesTheField)
{
    auto card = wallet.addCard(kShippedGeneratorCard, {{kShippedGeneratorField, "9090"}});
    editor.selectWalletObject(card.get());
    editor.showPropertiesView();
    editor.fieldsPage().selectRow(rowOf(card, kShippedGeneratorField));
    seams.modal.expect([&](QDialog& generatorWindow) {
        apptesting::click(generatorWindow, "generateButton");
        generatorWindow.close();
    });
    QTest::mouseClick(editor.fieldsPage().ui().generatePasswordButton, Qt::LeftButton);
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_EQ(card->fieldById(kShippedGeneratorField)->stringValue(), "9090");
}
