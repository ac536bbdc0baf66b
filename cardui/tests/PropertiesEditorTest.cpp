/*
 * Drives the properties window, its pages, the date picker and the field-value checks, and
 * compares what reaches the card with what was entered. The fixture tests put a card in a test
 * wallet, select it in the editor, act on a page's controls, then read the card or the window
 * back. Alerts and file panels are scripted: the answer is queued on seams before the action that
 * raises them, and the test afterwards reads what was shown. Text typed into a cell reaches the
 * card when the edit ends, for instance by Tab, Return or loseFocusToSaveText, and a value that
 * does not validate keeps the cell open.
 */
#include "AppTestSupport.h"
#include "CardTestWallet.h"

#include "appkit/UserPreferences.h"
#include "appkit/services/PasswordGeneratorService.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/CardLayoutController.h"
#include "cardui/DatePickerController.h"
#include "cardui/PropertiesAppearancePage.h"
#include "cardui/PropertiesAttachmentPage.h"
#include "cardui/PropertiesFieldValues.h"
#include "cardui/PropertiesFieldsModel.h"
#include "cardui/PropertiesFieldsPage.h"
#include "cardui/PropertiesNoteCardPage.h"
#include "cardui/PropertiesPicturePage.h"
#include "cardui/PropertiesViewController.h"
#include "ui_PropertiesAppearancePage.h"
#include "ui_PropertiesFieldsPage.h"
#include "ui_PropertiesNoteCardPage.h"
#include "ui_PropertiesView.h"
#include "walletmodel/CardAttachment.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelKeys.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

namespace {

// Password card (type 4): System 0x8016, User Name 0x8017 (8), Password 0x8018 (9), URL 0x8019
// (7), Other 0x801A, Account Type 0x801B, PIN 0x801C (1), Phone 0x801D; details from 0x801E.
constexpr uint32_t kPasswordCard = 4;

// Stands in for the password generator with fixed answers, so tests can compare exact text. The
// window route and the preferences route give the same password, and the two switches at the end
// select the memory aid handling and the failure path.
class FakeGenerator : public PasswordGeneratorService {
public:
    bool showGeneratePasswordWindow() override { return true; }
    QString generatedPassword() override { return "Zq9"; }
    QString generatedMemoryAid() override { return "zebra quail nine"; }
    bool appendMemoryAidToNote() override { return aidToNotes; }
    QString generatePasswordFromPreferences(QString* memoryAid, ErrorObject* error) override
    {
        // A failure is reported through the error object together with a null string; the memory
        // aid is left untouched.
        if (fail) {
            *error = ErrorObject("test", 7, {{ErrorObject::localizedDescriptionKey, "No password today."}});
            return QString();
        }
        *memoryAid = "zebra quail nine";
        return "Zq9";
    }
    bool aidToNotes = true;
    bool fail = false;
};

// Shared set-up for the editor tests. Members are destroyed in reverse order of declaration, so
// the editor goes first, while the wallet, window and generator it was constructed with still
// exist.
class PropertiesEditorTest : public ::testing::Test {
protected:
    // The editor's initialiser uses generator, wallet and window, so those three must stay
    // declared above it.
    PropertiesEditorTest() : window(), editor(wallet.wallet, &window, generator)
    {
        window.resize(600, 400);
        window.show();
    }
    // Runs before any member is destroyed, so the window is hidden while everything it refers to
    // is still alive.
    ~PropertiesEditorTest() override { editor.hide(); }

    // Gives null both when no cell is being edited and when the open editor is not a line edit, so
    // tests also use it to ask whether editing is still going on.
    QLineEdit* valueEditor() { return qobject_cast<QLineEdit*>(editor.fieldsPage().valueEditor()); }
    // Starts editing the row and types the text into its value cell.
    void typeIntoRow(int row, const QString& text)
    {
        // The click takes no row and acts on the selected one, so the selection has to come first.
        editor.fieldsPage().selectRow(row);
        editor.fieldsPage().doClickOnFieldsTable();
        QLineEdit* line = valueEditor();
        ASSERT_NE(line, nullptr);
        // setText replaces the whole content of the cell and commits nothing; the caller has to
        // end the edit to get the value stored.
        line->setText(text);
    }
    // Looks the editor up afresh for each key, because a key such as Tab can close one cell editor
    // and open another.
    void key(Qt::Key key)
    {
        QLineEdit* line = valueEditor();
        ASSERT_NE(line, nullptr);
        QTest::keyClick(line, key);
    }
    // Makes a password card whose Other field carries the wanted type, 10 for numeric or 11 for
    // date in these tests. The value goes in first and the type is set directly on the field, so
    // the page's own checks on a type change play no part.
    std::shared_ptr<CardObject> cardWithField(uint32_t type, const QString& value = QString())
    {
        auto card = wallet.addCard(kPasswordCard, {{0x801A, value}});
        card->fieldById(0x801A)->setType(type);
        return card;
    }
    // The table row is the field's index in the card's field list, so tests need not fix row
    // numbers. An id the card does not have gives -1.
    int rowOf(const std::shared_ptr<CardObject>& card, uint32_t fieldId)
    {
        const CardFieldList& fields = *card->fieldList();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i]->fieldId() == fieldId)
                return i;
        return -1;
    }

    // Declared first, so the scripted alerts and panels are there before the editor is built and
    // until after it is destroyed.
    apptesting::ScriptedSeams seams;
    FakeGenerator generator;
    CardTestWallet wallet;
    QWidget window;
    PropertiesViewController editor;
};

// A value must be valid from its first to its last character: 12.5 passes but 12ab fails, although
// it starts with a number. Empty text passes for both types, and type 0 takes any text.
TEST(PropertiesFieldValues, NumbersAndDatesAreCheckedWhole)
{
    using namespace PropertiesFieldValues;
    // A fixed date, written in the short form of whatever locale the test runs under, so the
    // expectations hold on every machine.
    const QString today = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    struct Case {
        uint32_t type;
        QString text;
        bool valid;
    };
    for (const Case& c :
         {Case{kNumericType, "", true}, Case{kNumericType, "12.5", true}, Case{kNumericType, "12ab", false},
          Case{kNumericType, "-3", true}, Case{kDateType, "", true}, Case{kDateType, today, true},
          Case{kDateType, today + "x", false}, Case{kDateType, "tomorrow", false}, Case{0, "anything", true}})
        EXPECT_EQ(isValidValue(c.type, c.text), c.valid) << c.type << " " << c.text.toStdString();
    EXPECT_EQ(parseDate(today)->date(), QDate(2024, 3, 5));
    // Parsed dates are in UTC, so the day does not depend on the time zone of the machine.
    EXPECT_EQ(parseDate(today)->timeSpec(), Qt::UTC);
}

// A locale whose short form has a two-digit year: that form reads years from 1950 to 2049 (a date
// shown as 12/29/25 is read back as shown), and the same form with four digits takes any year.
TEST(PropertiesFieldValues, TwoDigitYearsLieFrom1950To2049AndFourDigitsAreTaken)
{
    using namespace PropertiesFieldValues;
    // A default-constructed QLocale is a copy of the current default, so this has to be taken
    // before the default is changed.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The default locale is shared by the whole process. The guard puts it back even when an
    // ASSERT leaves the test early, and it covers the second change further down too.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // The cases below are written for exactly this pattern, so the test stops here if the locale
    // data of the Qt in use differs.
    ASSERT_EQ(QLocale().dateFormat(QLocale::ShortFormat), "M/d/yy");
    // The two-digit window turns between 49 and 50: 1/1/49 becomes 2049 and 1/1/50 becomes 1950.
    // The years 1925 and 2101 lie outside it and can only be reached with four digits.
    for (const auto& [text, date] :
         {std::pair{"12/29/25", QDate(2025, 12, 29)}, std::pair{"12/29/2025", QDate(2025, 12, 29)},
          std::pair{"1/1/49", QDate(2049, 1, 1)}, std::pair{"1/1/50", QDate(1950, 1, 1)},
          std::pair{"7/4/1925", QDate(1925, 7, 4)}, std::pair{"7/4/2101", QDate(2101, 7, 4)}}) {
        const std::optional<QDateTime> parsed = parseDate(text);
        // An empty optional must not be dereferenced below, hence ASSERT rather than EXPECT.
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->date(), date) << text;
    }
    // In order: no year, day before month with dots, ISO order, and a good date followed by an
    // extra character.
    for (const char* text : {"12/29", "29.12.2025", "2025-12-29", "12/29/25x"})
        EXPECT_FALSE(isValidValue(kDateType, text)) << text;
    EXPECT_EQ(acceptedDateExamples(QDate(2025, 12, 29)), QStringList({"12/29/25", "12/29/2025"}));
    // The British short form already has a four-digit year, so the second example would repeat the
    // first and only one is expected.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(acceptedDateExamples(QDate(2025, 12, 29)), QStringList({"29/12/2025"})) << "four digits already";
}

TEST_F(PropertiesEditorTest, AnEmptyDateNeverAlertsAndADateWithExtraCharactersDoes)
{
    auto card = cardWithField(11);
    editor.selectWalletObject(card.get());
    const int row = rowOf(card, 0x801A);
    // No alert is scripted for this step; an empty date counts as valid and the edit ends
    // normally.
    typeIntoRow(row, "");
    EXPECT_TRUE(editor.loseFocusToSaveText());
    const QString date = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    typeIntoRow(row, date + "zz");
    seams.alerts.expect("Please enter a date.");
    EXPECT_FALSE(editor.loseFocusToSaveText());
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    // Only the beginning is compared; what follows "Write it as " is left open, as date forms
    // differ between locales.
    EXPECT_TRUE(seams.alerts.shown()[0].informativeText.startsWith(
        "This is a date field so it must contain a valid date. Write it as "));
    ASSERT_NE(valueEditor(), nullptr) << "editing stays";
    // The refused cell is still open, so the correction goes into the same editor without
    // selecting the row again.
    valueEditor()->setText(date);
    EXPECT_TRUE(editor.loseFocusToSaveText());
    EXPECT_EQ(card->fieldById(0x801A)->stringValue(), date);
}

TEST_F(PropertiesEditorTest, ABadNumberAlertsOnceOnTabAndEditingStays)
{
    auto card = cardWithField(10);
    editor.selectWalletObject(card.get());
    const int row = rowOf(card, 0x801A);
    // Stores a good value first, so the end of the test can tell a refused entry from one that
    // overwrote or cleared the field.
    typeIntoRow(row, "12.5");
    EXPECT_TRUE(editor.loseFocusToSaveText());
    EXPECT_EQ(card->fieldById(0x801A)->stringValue(), "12.5");

    typeIntoRow(row, "12ab");
    seams.alerts.expect("Please enter a number.");
    key(Qt::Key_Tab);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText, "This is a numeric field so it can only contain numbers.");
    EXPECT_EQ(editor.fieldsPage().getSelectedRow(), row) << "Tab did not move";
    // Tab has already reported this text. Ending the edit again must still fail, but no second
    // alert is scripted and the count has to stay at one.
    EXPECT_FALSE(editor.loseFocusToSaveText()) << "the end of editing right after stays silent";
    EXPECT_EQ(seams.alerts.shown().size(), 1);
    ASSERT_NE(valueEditor(), nullptr);
    EXPECT_EQ(card->fieldById(0x801A)->stringValue(), "12.5");
}

// Tab from the last row goes to row 0, and Back Tab from row 0 returns to the last row. The second
// Back Tab shows that the ordinary step is one row up.
TEST_F(PropertiesEditorTest, TabAndBackTabWrap)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    editor.selectWalletObject(card.get());
    const int last = int(card->fieldList()->size()) - 1;
    // The text is left uncommitted, so the move made by Tab is what has to store it.
    typeIntoRow(last, "last value");
    key(Qt::Key_Tab);
    EXPECT_EQ(editor.fieldsPage().getSelectedRow(), 0);
    ASSERT_NE(valueEditor(), nullptr);
    EXPECT_EQ(card->fieldList()->at(last)->stringValue(), "last value") << "committed on the way";
    key(Qt::Key_Backtab);
    EXPECT_EQ(editor.fieldsPage().getSelectedRow(), last);
    key(Qt::Key_Backtab);
    EXPECT_EQ(editor.fieldsPage().getSelectedRow(), last - 1);
}

TEST_F(PropertiesEditorTest, ReturnAndEnterStoreTheTypedValue)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    editor.selectWalletObject(card.get());
    const int row = rowOf(card, 0x8016);
    for (const auto& [pressed, typed] :
         {std::pair{Qt::Key_Return, QString("Post")}, std::pair{Qt::Key_Enter, QString("Bank")}}) {
        editor.fieldsPage().selectRow(row);
        editor.fieldsPage().doClickOnFieldsTable();
        QLineEdit* line = valueEditor();
        ASSERT_NE(line, nullptr);
        // The typed keys have to replace the old text; appended to it, Mail and Post would give
        // MailPost.
        line->selectAll();
        QTest::keyClicks(line, typed);
        key(pressed);
        EXPECT_EQ(card->fieldById(0x8016)->stringValue(), typed) << "stored at once";
        // Unlike Tab, which opens a cell in the next row, these keys close the editor and keep the
        // selection on the same row.
        EXPECT_EQ(valueEditor(), nullptr) << "the edit is over";
        EXPECT_EQ(editor.fieldsPage().getSelectedRow(), row);
    }

    // A value that does not validate is not stored, and editing stays.
    auto numeric = cardWithField(10, "7");
    editor.selectWalletObject(numeric.get());
    // Clears the 7 in the open cell, so the keys that follow make 8x and not 78x.
    typeIntoRow(rowOf(numeric, 0x801A), "");
    QTest::keyClicks(valueEditor(), "8x");
    seams.alerts.expect("Please enter a number.");
    key(Qt::Key_Return);
    EXPECT_EQ(seams.alerts.shown().size(), 1);
    ASSERT_NE(valueEditor(), nullptr);
    EXPECT_EQ(numeric->fieldById(0x801A)->stringValue(), "7");
}

// A type change is judged by the text the field shows. The text of a date is not a number, so type
// 10 is refused with the stored value intact; type 0 takes any text, so the date becomes plain
// text as displayed.
TEST_F(PropertiesEditorTest, ADateChangedToTextKeepsItsTextAndToNumericItsStoredValue)
{
    const QString date = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    auto card = cardWithField(11);
    card->fieldById(0x801A)->setObjectValue(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    editor.selectWalletObject(card.get());
    editor.fieldsPage().selectRow(rowOf(card, 0x801A));
    // The raw database value is compared as well, since a conversion there could go unnoticed in
    // the type alone.
    const QString stored = card->fieldById(0x801A)->rawDBValue();
    editor.fieldsPage().changeFieldType(10);
    EXPECT_EQ(card->fieldById(0x801A)->type(), 11u) << "a date's text is no number: refused";
    EXPECT_EQ(card->fieldById(0x801A)->rawDBValue(), stored);
    // The entries of the popup are indexed by type number, so after the refusal it has to show 11
    // again.
    EXPECT_EQ(editor.fieldsPage().ui().fieldTypePopUpButton->currentIndex(), 11);

    auto other = cardWithField(11);
    other->fieldById(0x801A)->setObjectValue(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    editor.selectWalletObject(other.get());
    editor.fieldsPage().selectRow(rowOf(other, 0x801A));
    editor.loseFocusToSaveText();
    editor.fieldsPage().changeFieldType(0);
    EXPECT_EQ(other->fieldById(0x801A)->type(), 0u);
    EXPECT_EQ(other->fieldById(0x801A)->stringValue(), date);
}

TEST_F(PropertiesEditorTest, NamesMustBeFreeAndNotEmpty)
{
    auto first = wallet.addCard(kPasswordCard);
    auto second = wallet.addCard(kPasswordCard);
    editor.selectWalletObject(second.get());
    QLineEdit* name = editor.ui().cardNameTextField;
    // setText alone renames nothing; the Return key sent below is what submits the name.
    name->setText(first->name());
    seams.alerts.expect("Name Already Used");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "The name you've entered is already being used. Please enter a different name.");
    EXPECT_EQ(name->text(), first->name()) << "editing stays";
    EXPECT_NE(second->name(), first->name());

    // A card's own name is not a clash with itself, and an empty name is dropped silently. Neither
    // step has a scripted alert, so the count must remain one.
    name->setText(second->name());
    QTest::keyClick(name, Qt::Key_Return);
    name->setText("");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(seams.alerts.shown().size(), 1) << "its own name, and an empty one, without a message";
    EXPECT_FALSE(second->name().isEmpty());
    name->setText("Renamed");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(second->name(), "Renamed");

    auto category = wallet.wallet.categoryWithID(wallet.categoryId);
    std::shared_ptr<CategoryObject> other;
    ASSERT_TRUE(wallet.wallet.addNewCategoryWithName("Other", ~uint64_t(0), nullptr, &other));
    editor.selectWalletObject(other.get());
    // Cards and categories have separate name fields on separate pages of the pane, and selecting
    // a category has to bring its page to the front.
    EXPECT_EQ(editor.ui().namePane->currentWidget(), editor.ui().categoryNamePage);
    editor.ui().categoryNameTextField->setText(category->name());
    seams.alerts.expect("Name Already Used");
    QTest::keyClick(editor.ui().categoryNameTextField, Qt::Key_Return);
    EXPECT_EQ(other->name(), "Other");
    // Proves that the category clash raised its alert, as an expected alert that never came would
    // remain unanswered.
    EXPECT_TRUE(seams.alerts.allAnswered());
}

// Type 18 is a note card and type 20 a picture card. The selection decides which tabs are enabled,
// and the current tab has to move when the new card does not offer it.
TEST_F(PropertiesEditorTest, NoteAndPictureCardsShowTheirOwnTabs)
{
    editor.openPropertiesView();
    auto note = wallet.addCard(18, {{32790, "Shopping list"}});
    editor.selectWalletObject(note.get());
    editor.showPropertiesView();
    EXPECT_FALSE(editor.ui().segment2->isEnabled());
    EXPECT_FALSE(editor.ui().segment4->isEnabled());
    EXPECT_EQ(editor.currentTab(), PropertiesViewController::NoteCardTab);
    EXPECT_TRUE(editor.ui().segment0->isChecked());
    EXPECT_EQ(editor.noteCardPage().ui().notecardView->toPlainText(), "Shopping list");
    // The new text exists only in the view until loseFocusToSaveText writes it to the note's
    // field.
    editor.noteCardPage().ui().notecardView->setPlainText("Shopping list and more");
    EXPECT_TRUE(editor.loseFocusToSaveText());
    EXPECT_EQ(note->fieldById(32790)->stringValue(), "Shopping list and more");

    auto picture = wallet.addCard(20);
    editor.selectWalletObject(picture.get());
    EXPECT_FALSE(editor.ui().segment0->isEnabled());
    EXPECT_TRUE(editor.ui().segment2->isEnabled());
    // The note tab shown before is disabled for a picture card, so the editor has to land on
    // another one by itself.
    EXPECT_EQ(editor.currentTab(), PropertiesViewController::BackgroundTab);
}

TEST_F(PropertiesEditorTest, AppearanceControlsWriteTheCardAndTheFaceFollows)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    // The face has its own controller and is never updated by the test. It shares just the wallet
    // and the card with the editor, so any change in it must have come through the card.
    CardLayoutView face;
    RecordingServices services;
    CardLayoutController faceController(face, services);
    faceController.setWalletFile(&wallet.wallet);
    faceController.selectCard(card);
    editor.selectWalletObject(card.get());
    // Read beforehand so that the check is a plain reversal and does not depend on the default
    // setting.
    const bool gloss = card->hasEffectShowing();
    editor.appearancePage().ui().glossCheckBox->click();
    EXPECT_EQ(card->hasEffectShowing(), !gloss);
    EXPECT_EQ(face.shineEffect(), !gloss);

    // The standard style scales the picture as the card's scaling type says; the custom style never.
    struct Scaling {
        uint32_t downScalingType;
        int drawn;
    };
    // Each pair gives the card's scaling type and the value the face uses for it: 2 gives 0, 1
    // gives 2 and 0 gives 1. For type 1 the face goes to 0 under the custom style and to 2 when
    // the standard style returns.
    for (const Scaling s : {Scaling{2, 0}, Scaling{1, 2}, Scaling{0, 1}}) {
        card->setDownScalingType(s.downScalingType);
        editor.appearancePage().ui().cardStylePopUp->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit editor.appearancePage().ui().cardStylePopUp->activated(0);
        EXPECT_FALSE(card->hasStandardAppearance());
        EXPECT_EQ(face.pictureScaling(), 0);
        editor.appearancePage().ui().cardStylePopUp->setCurrentIndex(1);
        emit editor.appearancePage().ui().cardStylePopUp->activated(1);
        EXPECT_TRUE(card->hasStandardAppearance());
        EXPECT_EQ(face.pictureScaling(), s.drawn) << s.downScalingType;
    }
    // The loop above ends in the standard style, which this one needs: under the custom style the
    // face would stay at 0 whatever item is picked. The item index is itself the scaling type.
    for (const Scaling s : {Scaling{0, 1}, Scaling{1, 2}, Scaling{2, 0}}) {
        emit editor.appearancePage().ui().pictureScalingPopUp->activated(int(s.downScalingType));
        EXPECT_EQ(card->downScalingType(), s.downScalingType);
        EXPECT_EQ(face.pictureScaling(), s.drawn) << "item " << s.downScalingType;
    }

    // An uneven size such as 6 by 4 lets the face's picture be recognised by its dimensions alone.
    QImage png(6, 4, QImage::Format_RGB32);
    png.fill(Qt::green);
    ScratchFolder dir;
    const QString path = dir.filePath("green.png");
    ASSERT_TRUE(png.save(path));
    seams.panels.answer(path);
    editor.picturePage().embedCardPicture();
    ASSERT_EQ(seams.panels.shown().size(), 1);
    EXPECT_EQ(seams.panels.shown()[0].title, "Choose Picture");
    EXPECT_EQ(seams.panels.shown()[0].allowedFileTypes, QStringList({"bmp", "jpg", "jpeg", "png"}));
    EXPECT_EQ(face.cardPicture().size(), QSize(6, 4));
    // The generation number is compared around the cancelled panel, which would reveal even a
    // rewrite of the same picture.
    const uint64_t pictures = wallet.wallet.pictureGeneration();
    // An empty path is how a cancelled panel answers.
    seams.panels.answer(QString());
    editor.picturePage().embedCardPicture();
    EXPECT_EQ(wallet.wallet.pictureGeneration(), pictures) << "Cancel changes nothing";
    editor.picturePage().removeCardPicture();
    EXPECT_TRUE(face.cardPicture().isNull());
}

TEST_F(PropertiesEditorTest, AttachmentsAreEmbeddedRemovedOnYesAndExtracted)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    editor.selectWalletObject(card.get());
    ScratchFolder dir;
    QFile file(dir.filePath("terms.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the terms");
    // Closing flushes the buffered text to disk, so the attachment is read from a complete file.
    file.close();
    seams.panels.answer(file.fileName());
    editor.attachmentPage().embedCardAttachment();
    EXPECT_EQ(seams.panels.shown()[0].title, "Choose Attachment");
    ASSERT_TRUE(card->attachment() && card->attachment()->isPresent());
    EXPECT_FALSE(card->attachment()->isLinked());

    // Opening an embedded attachment asks for a destination and writes the content there, so this
    // answer is a path to save to.
    seams.panels.answer(dir.filePath("out.txt"));
    editor.attachmentPage().openCardAttachment();
    QFile out(dir.filePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "the terms");

    // The second argument is the button to press: 1 is No and leaves the attachment, 0 is Yes and
    // removes it.
    seams.alerts.expect("Confirm Remove", 1);
    editor.attachmentPage().removeCardAttachment();
    EXPECT_EQ(seams.alerts.shown().last().informativeText, "Are you sure you want to remove the file attachment?");
    EXPECT_TRUE(card->attachment() && card->attachment()->isPresent()) << "No";
    seams.alerts.expect("Confirm Remove", 0);
    editor.attachmentPage().removeCardAttachment();
    EXPECT_FALSE(card->attachment() && card->attachment()->isPresent());
}

TEST_F(PropertiesEditorTest, AValuesIconOffersItsListAndAPickSetsTheField)
{
    auto payment = wallet.addCard(0, {{0x8017, "Bank"}});
    editor.selectWalletObject(payment.get());
    const int brand = rowOf(payment, 0x8016);
    EXPECT_EQ(PropertiesFieldsModel::iconNameForField(*payment->fieldById(0x8016)), "values");
    // Leaves the cell open with unsaved text, so the pick has to win over it in both the field and
    // the editor.
    typeIntoRow(brand, "typed");
    editor.fieldsPage().doClickOnValuesIcon();
    auto* menu = editor.findChild<QMenu*>("valuesListMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Values List");
    ASSERT_GT(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Visa");
    // Triggers the second entry, so a page that simply took the first one would be noticed.
    menu->actions()[1]->trigger();
    EXPECT_EQ(payment->fieldById(0x8016)->stringValue(), menu->actions()[1]->text());
    ASSERT_NE(valueEditor(), nullptr);
    EXPECT_EQ(valueEditor()->text(), menu->actions()[1]->text()) << "into the open cell too";
    menu->close();
}

TEST_F(PropertiesEditorTest, GeneratedPasswordsGoAfterTheValueAndTheirAidIntoTheNotes)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8018, "abc"}});
    editor.selectWalletObject(card.get());
    editor.fieldsPage().selectRow(rowOf(card, 0x8018));
    EXPECT_TRUE(editor.fieldsPage().ui().generatePasswordButton->isEnabled());
    editor.fieldsPage().doClickOnKeyIcon();
    // The new password is added after the old value with one space, so abc becomes abc Zq9.
    EXPECT_EQ(card->fieldById(0x8018)->stringValue(), "abc Zq9");
    EXPECT_EQ(card->notes(), "zebra quail nine") << "the aid alone into empty notes";
    // Notes that already hold text get the aid on a new line. The field grows as well, to abc Zq9
    // Zq9, which is the value the failure step below expects to find unchanged.
    editor.fieldsPage().doClickOnKeyIcon();
    EXPECT_EQ(card->notes(), "zebra quail nine\nzebra quail nine");

    generator.fail = true;
    // The alert's title is the localized description carried by the generator's error.
    seams.alerts.expect("No password today.");
    editor.fieldsPage().doClickOnKeyIcon();
    EXPECT_EQ(card->fieldById(0x8018)->stringValue(), "abc Zq9 Zq9");
    EXPECT_TRUE(seams.alerts.allAnswered());

    // Clears both the page's selected row and the table's own selection, so no field is left to
    // generate for.
    editor.fieldsPage().selectRow(-1);
    editor.fieldsPage().ui().fieldsTableView->clearSelection();
    seams.alerts.expect("Please select a field to generate a password for.");
    editor.fieldsPage().pressGeneratePasswordButton();
    EXPECT_EQ(seams.alerts.shown().last().informativeText,
              "A field must be selected before building a password. Select the field you would like to build a "
              "password for and then click the Generate Password button.");
    // The Other field is a date here, and a generated password would not be valid in it, so the
    // button answers with an alert.
    auto dated = cardWithField(11);
    editor.selectWalletObject(dated.get());
    editor.fieldsPage().selectRow(rowOf(dated, 0x801A));
    seams.alerts.expect("A password cannot be generated for a date field.");
    editor.fieldsPage().pressGeneratePasswordButton();
    EXPECT_TRUE(seams.alerts.allAnswered());
}

TEST_F(PropertiesEditorTest, TheWindowOpensRightOfTheWalletWindowInsideTheScreen)
{
    // Clears the remembered geometry, so the window has to choose its place from the wallet
    // window.
    UserPreferences::setValue("PropertiesView", QByteArray());
    const QRect available = window.screen()->availableGeometry();
    // QRect::right() is left plus width minus one, hence the added 1. With a screen from 0 to 1919
    // and a frame 600 wide, x is 1320 and the window ends exactly at 1919, which leaves no room to
    // its right.
    window.move(available.right() - window.frameGeometry().width() + 1, available.top() + 50);
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    editor.selectWalletObject(card.get());
    editor.showPropertiesView();
    ASSERT_TRUE(editor.isVisible());
    // Uses the frame geometry, so the title bar and borders have to fit on the screen too.
    EXPECT_TRUE(available.contains(editor.frameGeometry()))
        << "moved left to end inside the screen: " << editor.geometry().x() << "," << editor.geometry().y() << " "
        << editor.width() << "x" << editor.height() << " in " << available.width() << "x" << available.height()
        << " wallet " << window.frameGeometry().x() << "," << window.frameGeometry().y();
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(editor, "properties-window", &shot)) << shot.toStdString();

    // A size set by hand must survive hiding and showing, and each toggle also records the
    // collapsed state in the preferences.
    editor.resize(420, 500);
    editor.togglePropertiesView();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(UserPreferences::propertiesViewCollapsed());
    editor.togglePropertiesView();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(UserPreferences::propertiesViewCollapsed());
    EXPECT_EQ(editor.size(), QSize(420, 500)) << "its size again";
}

} // namespace

namespace {

TEST(DatePicker, WithoutADateItShowsTodayAtNoonInItsZoneAndOffersNoTime)
{
    QWidget window;
    window.resize(300, 300);
    window.show();
    DatePickerController* picker = DatePickerController::datePickerController(&window);
    // The zone is set before the value is read, as both today's date and noon are taken in that
    // zone.
    picker->setTimeZone(QTimeZone::utc());
    const QDateTime value = picker->dateValue();
    EXPECT_EQ(value.date(), QDateTime::currentDateTimeUtc().date());
    EXPECT_EQ(value.time(), QTime(12, 0, 0));
    EXPECT_EQ(value.timeZone(), QTimeZone::utc());
    picker->showRelativeToRect(QRect(10, 200, 100, 20), window);
    EXPECT_EQ(picker->datePicker()->selectedDate(), value.date());
    // The picker chooses days only, so it must contain no control for editing a time.
    EXPECT_EQ(picker->findChild<QTimeEdit*>(), nullptr);
    EXPECT_EQ(picker->findChild<QDateTimeEdit*>(), nullptr);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*picker, "date-picker", &shot)) << shot.toStdString();
    picker->close();
}

TEST_F(PropertiesEditorTest, AClickedDayGoesToTheFieldOnceAndAClickOutsideDeliversNothing)
{
    auto card = cardWithField(11);
    editor.selectWalletObject(card.get());
    editor.fieldsPage().selectRow(rowOf(card, 0x801A));
    // A QPointer becomes null when its object is deleted, which lets the test see the picker go
    // without touching a dangling pointer.
    QPointer<DatePickerController> picker = editor.fieldsPage().doClickOnDateIcon();
    ASSERT_TRUE(picker);
    int writes = 0;
    const ObservationToken counting = card->addObserver(
        CardKeys::FieldList, [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++writes; });
    // Emitting the calendar's signal picks a day without having to find its cell on the screen.
    emit picker->datePicker()->clicked(QDate(2023, 7, 14));
    EXPECT_EQ(card->fieldById(0x801A)->objectValue().toDateTime().date(), QDate(2023, 7, 14));
    EXPECT_GE(writes, 1);
    // A deferred deletion waits for the event loop, which does not run here, so the pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull()) << "closed by the click";

    const QString before = card->fieldById(0x801A)->stringValue();
    picker = editor.fieldsPage().doClickOnDateIcon();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->datePicker()->selectedDate(), QDate(2023, 7, 14)) << "opens on the field's date";
    // The point is in the picker's own coordinates, so negative values lie beyond its top left
    // corner.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(-20, -20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull()) << "a click outside closes it";
    EXPECT_EQ(card->fieldById(0x801A)->stringValue(), before);
}

} // namespace
