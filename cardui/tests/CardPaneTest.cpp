/*
 * Checks the pane around a selected card: the choice between card face and grid, the grid's rows,
 * and the details and notes below. The mode has three sources, namely the wallet's view option,
 * the card's own flag when the option leaves it to the card, and the card type, which fixes the
 * pane for note and picture cards. A selected card is turned into row objects that a table shows,
 * and changes to the card are expected to reach those rows or the text views with no new
 * selection. Row heights are tested with a measurer of fixed metrics, so the numbers do not depend
 * on installed fonts.
 */
#include "AppTestSupport.h"
#include "CardTestWallet.h"

#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/TextMeasurer.h"
#include "cardui/CardViewController.h"
#include "cardui/DetailsAndNotes.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridHeaderView.h"
#include "cardui/GridViewController.h"
#include "cardui/PictureView.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelKeys.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

namespace {

// Password card (type 4): System 0x8016 (text), User Name 0x8017 (type 8), Password 0x8018
// (type 9), URL 0x8019 (type 7), Other 0x801A, PIN 0x801C (hidden), details from 0x801E.
constexpr uint32_t kPasswordCard = 4;
constexpr uint32_t kNoteCard = 18;
constexpr uint32_t kPictureCard = 20;

// A picture of one colour with exactly the given number of pixels, for tests that check sizes and
// not content.
QByteArray pngOf(QSize size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The preference lives outside the wallet and would carry over from test to test. It is therefore
// set before each test and put back afterwards; with true, a new controller starts in the mode the
// wallet asks for.
class CardPaneTest : public ::testing::Test {
protected:
    CardPaneTest() { UserPreferences::setValue("FlexViewShouldBeHidden", true); }
    ~CardPaneTest() override { UserPreferences::setValue("FlexViewShouldBeHidden", true); }

    // Which main pane shows: the card face (0) or the grid (1).
    static int shownPane(CardViewController& controller)
    {
        // Relies on the face container being a direct child of the stack that switches the panes.
        // The cast is not checked, so a widget put between the two would break this helper.
        auto* panes = static_cast<QStackedWidget*>(controller.cardViewContainer()->parentWidget());
        return panes->currentWidget() == controller.flexViewContainerView() ? 1 : 0;
    }
    // Uses the numbering of cardViewSetting: 0 for the face, 1 for the grid, 2 for the remaining
    // segment. -1 means that none is checked.
    static int checkedSegment(CardViewController& controller)
    {
        for (auto* button : controller.displayTypeControl()->findChildren<QAbstractButton*>())
            if (button->isChecked())
                return button->objectName() == "cardFaceSegment" ? 0 : button->objectName() == "gridSegment" ? 1 : 2;
        return -1;
    }
    // The ASSERT needs a function returning void and leaves only this helper, not the calling
    // test.
    static void clickSegment(CardViewController& controller, const QString& name)
    {
        auto* button = controller.displayTypeControl()->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr);
        button->click();
    }

    // The controllers are created inside the tests and refer to the services and the wallet, so
    // they are gone before these members are destroyed.
    apptesting::ScriptedSeams seams;
    RecordingServices services;
    CardTestWallet wallet;
};

// Wallet and control number the same three modes differently, and the two functions must undo each
// other: 1 and 0 are the face, 2 and 1 the grid, 0 and 2 by card. Numbers outside the range fall
// back to by card on both sides.
TEST_F(CardPaneTest, SettingsAndOptionsMapOntoEachOther)
{
    struct Case {
        uint32_t option;
        int setting;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{0, 2}}) {
        EXPECT_EQ(CardViewController::settingForOption(c.option), c.setting);
        EXPECT_EQ(CardViewController::optionForSetting(c.setting), c.option);
    }
    EXPECT_EQ(CardViewController::settingForOption(7), 2);
    EXPECT_EQ(CardViewController::optionForSetting(7), 0u);
    EXPECT_EQ(CardViewController::optionForSetting(-1), 0u);
}

TEST_F(CardPaneTest, TheFirstModeFollowsTheWalletUnlessTheGridWasNeverHidden)
{
    wallet.wallet.setGlobalCardOptionViewType(1);
    {
        CardViewController controller(wallet.wallet, services);
        EXPECT_EQ(controller.cardViewSetting(), 0);
        EXPECT_EQ(checkedSegment(controller), 0);
    }
    UserPreferences::setValue("FlexViewShouldBeHidden", false);
    CardViewController controller(wallet.wallet, services);
    // The wallet still asks for the face with option 1; the preference being false takes
    // precedence and opens the grid.
    EXPECT_EQ(controller.cardViewSetting(), 1);
    EXPECT_EQ(checkedSegment(controller), 1);
}

TEST_F(CardPaneTest, ChoosingASegmentWritesTheOptionOnlyWhenItChanges)
{
    wallet.wallet.setGlobalCardOptionViewType(2);
    UserPreferences::setValue("FlexViewShouldBeHidden", false);
    CardViewController controller(wallet.wallet, services);
    int writes = 0;
    // The token is held for the rest of the test so that the counter keeps running.
    const ObservationToken counting =
        wallet.wallet.addObserver(WalletFileKeys::GlobalCardOptionViewType,
                                  [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++writes; });
    clickSegment(controller, "gridSegment");
    EXPECT_EQ(writes, 0) << "the grid is the stored option already";
    // Choosing the grid changes nothing in the wallet but does set the preference, so the next
    // controller follows the wallet's option.
    EXPECT_TRUE(UserPreferences::boolValue("FlexViewShouldBeHidden"));
    clickSegment(controller, "cardFaceSegment");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(wallet.wallet.globalCardOptionViewType(), 1u);
    clickSegment(controller, "byCardSegment");
    EXPECT_EQ(wallet.wallet.globalCardOptionViewType(), 0u);
    EXPECT_EQ(controller.cardViewSetting(), 2);
}

// With setting 2 the shown card's flag picks the pane. Two cards with opposite flags make it
// visible whether the right card is being watched.
TEST_F(CardPaneTest, ByCardEachCardsFlagChoosesThePaneAndAToggleSwitchesAtOnce)
{
    CardViewController controller(wallet.wallet, services);
    ASSERT_EQ(controller.cardViewSetting(), 2) << "a new wallet leaves the view to each card";
    auto face = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    auto grid = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    face->setUsesFlexView(false);
    grid->setUsesFlexView(true);
    controller.selectCard(face);
    EXPECT_EQ(shownPane(controller), 0);
    controller.selectCard(grid);
    EXPECT_EQ(shownPane(controller), 1);
    // The shown card switches the pane by its announcement alone, without being selected again.
    grid->setUsesFlexView(false);
    EXPECT_EQ(shownPane(controller), 0);
    face->setUsesFlexView(true);
    EXPECT_EQ(shownPane(controller), 0) << "a card not shown changes nothing";

    // The wallet's option, set elsewhere (the options sheet), moves the control too.
    wallet.wallet.setGlobalCardOptionViewType(2);
    EXPECT_EQ(checkedSegment(controller), 1);
    // The shown card's flag is false at this point, so the grid appears because the wallet's
    // option outranks the flag.
    EXPECT_EQ(shownPane(controller), 1);
}

TEST_F(CardPaneTest, NoteAndPictureCardsHaveFixedPanesAndACategoryClearsTheViews)
{
    CardViewController controller(wallet.wallet, services);
    // The segment is set to the pane the note card does not use, so the card type has to win over
    // it. The picture card below is tested the same way with the grid chosen.
    clickSegment(controller, "cardFaceSegment");
    auto note = wallet.addCard(kNoteCard, {{32790, "Buy milk"}});
    controller.selectCard(note);
    EXPECT_EQ(shownPane(controller), 1) << "a note card shows the grid";
    EXPECT_EQ(controller.gridController().notesView().toPlainText(), "Buy milk");
    EXPECT_EQ(checkedSegment(controller), 0) << "the control keeps its segment";

    clickSegment(controller, "gridSegment");
    auto picture = wallet.addCard(kPictureCard);
    controller.selectCard(picture);
    EXPECT_EQ(shownPane(controller), 0) << "a picture card shows its picture in the face pane";
    // The face container is itself a stack, holding the card face and the picture view, so the
    // inner page has to be checked as well as the outer one.
    EXPECT_EQ(static_cast<QStackedWidget*>(controller.cardViewContainer())->currentWidget(), &controller.pictureView());
    EXPECT_EQ(controller.pictureView().image(), QImage(":/bundle/NoImageSelected.png"));
    EXPECT_EQ(checkedSegment(controller), 1);

    controller.showWalletObject(wallet.wallet.categoryWithID(wallet.categoryId).get());
    EXPECT_EQ(controller.cardObject(), nullptr);
    EXPECT_EQ(shownPane(controller), 0);
    EXPECT_TRUE(controller.gridController().tableValues().empty());
    // The window is never shown here, so isVisible() would be false in any case. isVisibleTo asks
    // whether the view would show if the pane did.
    EXPECT_FALSE(controller.detailsViewController().containerView()->isVisibleTo(controller.widget()));
    EXPECT_FALSE(controller.noteFieldViewController().containerView()->isVisibleTo(controller.widget()));
}

TEST_F(CardPaneTest, TheGridBehindTheFaceShowsTheLastCardAndItsChangesOnceItShows)
{
    CardViewController controller(wallet.wallet, services);
    clickSegment(controller, "cardFaceSegment");
    auto first = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    auto second = wallet.addCard(kPasswordCard, {{0x8016, "Bank"}, {0x8017, "alex"}});
    // Two cards are selected while the grid is hidden, and the second is then edited. Rows left
    // over from the first card, or from before the edit, would show up once the grid appears.
    controller.selectCard(first);
    controller.selectCard(second);
    second->setNotes("Changed behind the face");
    ASSERT_EQ(shownPane(controller), 0);

    clickSegment(controller, "gridSegment");
    ASSERT_EQ(shownPane(controller), 1);
    // Read from the widgets, as the screen shows them, not through the controller's accessors.
    const auto* table = controller.flexViewContainerView()->findChild<FieldRowTable*>("flexViewTableView");
    ASSERT_NE(table, nullptr);
    const GridRows& rows = table->rowModel().rows();
    ASSERT_FALSE(rows.empty());
    // The first row comes from the first filled field, the last from the notes, so the two
    // together cover both the selection and the later edit.
    EXPECT_EQ(rows.front()->value(), "Bank");
    EXPECT_EQ(rows.back()->value(), "Changed behind the face");
    const auto* header = controller.flexViewContainerView()->findChild<GridHeaderView*>("gridHeaderView");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), second->name());
}

TEST_F(CardPaneTest, AHighResolutionPictureIsShownAtOnePointPerPixel)
{
    CardViewController controller(wallet.wallet, services);
    controller.widget()->resize(400, 600);
    controller.widget()->show();
    auto picture = wallet.addCard(kPictureCard);
    ASSERT_TRUE(picture->embedPictureData(pngOf(QSize(144, 144), Qt::red), "retina.png"));
    // A picture that says it is for a display of two pixels per point.
    QImage stated(144, 144, QImage::Format_RGB32);
    // A ratio of 2 would shrink 144 pixels to 72 points. This image only shows that contrast; the
    // card's own picture must come out with a ratio of 1 and be 144 points wide.
    stated.setDevicePixelRatio(2.0);
    EXPECT_EQ(stated.deviceIndependentSize().width(), 72);
    controller.selectCard(picture);
    EXPECT_EQ(controller.pictureView().image().size(), QSize(144, 144));
    EXPECT_EQ(controller.pictureView().image().devicePixelRatio(), 1.0);
    EXPECT_EQ(controller.pictureView().imageFrame().width(), 144);
    controller.widget()->hide();
}

// The row order is face fields, detail fields, a "Notes" header and the notes text. The expected
// order is taken from the card's own lists, not from the order in which the values were added.
TEST_F(CardPaneTest, TheGridListsFaceFieldsDetailFieldsAndTheNotes)
{
    GridViewController grid(wallet.wallet, services);
    auto card = wallet.addCard(
        kPasswordCard,
        {{0x8016, "Mail"}, {0x8017, "alex"}, {0x8019, "example.com"}, {0x8018, "s3cret"}, {0x801E, "A detail"}});
    card->setNotes("Remember the milk");
    grid.selectCard(card);
    const GridRows& rows = grid.tableValues();
    // false leaves out fields without a value, as the grid does.
    const auto face = card->cardFaceFieldListIncludingEmptyFields(false);
    const auto details = card->detailFieldListIncludingEmptyFields(false);
    ASSERT_EQ(details.size(), 1);
    ASSERT_EQ(face.size() + details.size(), 5);
    // Four face fields and one detail field make 5; the header and the notes add 2, so there are 7
    // rows, with the header at index 5 and the notes at 6.
    ASSERT_EQ(rows.size(), face.size() + details.size() + 2);
    for (qsizetype i = 0; i < face.size(); ++i)
        EXPECT_EQ(rows[size_t(i)]->field(), face[i]) << i;
    EXPECT_EQ(rows[size_t(face.size())]->field(), details[0]);
    const auto& header = *rows[rows.size() - 2];
    EXPECT_TRUE(header.isHeader());
    EXPECT_EQ(header.name(), "Notes");
    EXPECT_EQ(header.imageName(), "NoteWithHeader16");
    EXPECT_EQ(grid.tableView().rowHeight(int(rows.size()) - 2), 40);
    EXPECT_EQ(rows.back()->value(), "Remember the milk");
    EXPECT_TRUE(rows.back()->name().isEmpty());
    EXPECT_EQ(grid.headerView().text(), card->name());
    EXPECT_FALSE(grid.iconView().pixmap().isNull());

    int hidden = 0;
    for (const auto& row : rows)
        hidden += row->isHiddenField();
    EXPECT_EQ(hidden, 1) << "the Fillgate password is masked";

    auto empty = wallet.addCard(kPasswordCard);
    grid.selectCard(empty);
    // With no values and no notes there are no rows at all, not even the "Notes" header, while the
    // heading above the table still names the card.
    EXPECT_TRUE(grid.tableValues().empty());
    EXPECT_EQ(grid.headerView().text(), empty->name());
}

TEST_F(CardPaneTest, ClickingAMaskedRowShowsItsValueAndAgainMasksIt)
{
    GridViewController grid(wallet.wallet, services);
    grid.containerView()->resize(400, 500);
    grid.containerView()->show();
    auto card = wallet.addCard(kPasswordCard, {{0x8018, "s3cret"}});
    grid.selectCard(card);
    ASSERT_EQ(grid.tableValues().size(), 1u);
    // The reference stays usable across both clicks because showing and masking change this row
    // object and do not replace it.
    GridCellController& row = *grid.tableValues()[0];
    const QString name = card->fieldById(0x8018)->name();
    EXPECT_EQ(row.name(), "Show " + name);
    // The mask has four characters for a value of six, so it does not give the length away.
    EXPECT_EQ(row.value(), "****");
    FieldRowTable& table = grid.tableView();
    // visualRect gives viewport coordinates, and an item view receives its mouse events on the
    // viewport, so the click is sent there and not to the table.
    const QPoint centre = table.visualRect(table.model()->index(0, 0)).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(row.name(), "Hide " + name);
    EXPECT_EQ(row.value(), "s3cret");
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(row.value(), "****");
    EXPECT_EQ(row.name(), "Show " + name);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    grid.containerView()->hide();
}

TEST_F(CardPaneTest, ClickingALinkRowOpensItAndLeavesTheRows)
{
    GridViewController grid(wallet.wallet, services);
    grid.containerView()->resize(400, 500);
    grid.containerView()->show();
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}, {0x8019, "example.com"}});
    grid.selectCard(card);
    FieldRowTable& table = grid.tableView();
    // Searches for the link row instead of assuming its place; -1 means none was found, and the
    // ASSERT stops before it could be used as an index.
    int link = -1;
    for (size_t i = 0; i < grid.tableValues().size(); ++i)
        if (grid.tableValues()[i]->hasLinkedValue())
            link = int(i);
    ASSERT_GE(link, 0);
    // A copy of the list, whose entries are compared by identity: equality later means the click
    // did not rebuild the rows.
    const GridRows before = grid.tableValues();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(link, 0)).center());
    ASSERT_EQ(seams.urls.opened.size(), 1);
    EXPECT_EQ(seams.urls.opened[0], QUrl("http://example.com"));
    EXPECT_EQ(grid.tableValues(), before);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    grid.containerView()->hide();
}

TEST_F(CardPaneTest, HiddenRowNamesAndColons)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8018, "s3cret"}});
    auto field = card->fieldById(0x8018);
    // An empty name leaves the prefix "Show " followed by the single space that replaces it, hence
    // two spaces at the end.
    field->setName("");
    GridHiddenFieldController nameless(card, field, services);
    EXPECT_EQ(nameless.name(), "Show  ") << "a single space stands for the missing name";
    field->setName("Password:");
    GridFieldController colon(card, field, services);
    EXPECT_EQ(FieldRowDelegate::displayedName(colon), "Password:");
    // The row controller was made before this renaming and still gives the new name, so it reads
    // the field each time. The colon is added only where the name lacks one, so both spellings
    // look alike.
    field->setName("Password");
    EXPECT_EQ(FieldRowDelegate::displayedName(colon), "Password:");
    // Section headers are shown as they are, and a notes row has no name, so neither gets a colon.
    GridSectionHeaderController header(card, "Notes", "");
    EXPECT_EQ(FieldRowDelegate::displayedName(header), "Notes");
    GridNotesController notes(card);
    EXPECT_EQ(FieldRowDelegate::displayedName(notes), "");
}

TEST_F(CardPaneTest, AnIconChangeRedrawsTheIconAndANotesChangeRebuildsTheRows)
{
    GridViewController grid(wallet.wallet, services);
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    grid.selectCard(card);
    // The copy keeps the old row objects alive, so a rebuilt row cannot reuse an old address and
    // be taken for the same one.
    const GridRows before = grid.tableValues();
    const QImage oldIcon = grid.iconView().pixmap().toImage();
    // An icon is not part of the rows, so only the icon view has to change. Notes add rows of
    // their own, which is why the change below rebuilds the list.
    card->setIcon(WalletIcon(40));
    EXPECT_EQ(grid.tableValues(), before) << "the same row objects";
    EXPECT_NE(grid.iconView().pixmap().toImage(), oldIcon);
    card->setNotes("New notes");
    EXPECT_NE(grid.tableValues().front(), before.front()) << "rebuilt";
    EXPECT_EQ(grid.tableValues().back()->value(), "New notes");
}

TEST_F(CardPaneTest, ANoteCardWithoutItsTextFieldShowsAnEmptyText)
{
    GridViewController grid(wallet.wallet, services);
    auto note = wallet.addCard(kNoteCard, {{32790, "Old"}});
    grid.selectCard(note);
    EXPECT_EQ(grid.notesView().toPlainText(), "Old");
    // This note has no text, so an empty view shows that the first note's text was cleared and not
    // left standing.
    auto card = wallet.addCard(kNoteCard);
    grid.selectCard(card);
    EXPECT_EQ(grid.notesView().toPlainText(), "");
    EXPECT_TRUE(grid.notesView().isReadOnly());
}

// Fixed metrics: 7 points a character, lines of 16 points, broken at the width; records the
// widths asked for.
class FixedMeasurer : public TextMeasurer {
public:
    QSizeF lineSize(const QString& text, const QFont&) const override { return {text.size() * 7.0, 16}; }
    // Counts lines by rounding up: at width 176 a line holds 25 characters, so 60 characters take
    // (60 + 24) / 25 = 3 lines, 48 points. The lower limits of 1 avoid a division by zero at very
    // small widths and give an empty text one line.
    QSizeF blockSize(const QString& text, const QFont&, qreal width) const override
    {
        widths.push_back(width);
        if (zeroHeight)
            return {0, 0};
        const int perLine = std::max(1, int(width / 7));
        const int lines = std::max<int>(1, int((text.size() + perLine - 1) / perLine));
        return {std::min(width, text.size() * 7.0), lines * 16.0};
    }
    qreal descender(const QFont&) const override { return -3; }
    // Mutable, because the measuring methods are const but still have to record what they were
    // asked.
    mutable std::vector<qreal> widths;
    // Makes blocks report no height, to reach the lower limit of a row's height.
    bool zeroHeight = false;
};

TEST_F(CardPaneTest, RowGeometryWithFixedMetrics)
{
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}});
    GridFieldController row(card, card->fieldById(0x8016), services);
    GridNotesController nameless(card);
    FixedMeasurer measurer;
    const qreal W = 300; // w = 303
    EXPECT_DOUBLE_EQ(GridCellController::nameColumnWidth(W), 303.0 * 59 / 154);
    // The order of these three calls fixes the indices checked below: name column, value column,
    // then the value of a row without a name.
    row.nameFieldSize(W, measurer);
    row.valueFieldSize(W, measurer);
    nameless.valueFieldSize(W, measurer);
    ASSERT_EQ(measurer.widths.size(), 3u);
    EXPECT_EQ(measurer.widths[0], 116 - 10) << "trunc(303 × 59 / 154) = 116";
    // The unrounded column width is subtracted and only the result is cut: 303 - 116.08 = 186.92
    // gives 186, whereas subtracting the cut 116 would give 187.
    EXPECT_EQ(measurer.widths[1], 186 - 10) << "trunc(303 - 116.08) = 186";
    EXPECT_EQ(measurer.widths[2], 293 - 5) << "trunc(303 - 10) - 5 without a name";

    // A long value wraps onto more lines than its name: the row is as tall as the value.
    card->fieldById(0x8016)->setObjectValue(QString(60, 'x'));
    EXPECT_EQ(row.rowHeight(W, measurer), 48) << "176 / 7 = 25 a line: 60 characters take 3 lines";

    FieldRowDelegate delegate(FieldRowDelegate::Style::Grid, nullptr);
    delegate.setMeasurer(&measurer);
    measurer.zeroHeight = true;
    EXPECT_EQ(delegate.rowHeight(row, W), 1) << "a row never has no height";
    GridSectionHeaderController header(card, "Notes", "NoteWithHeader16");
    // The measurer still reports no height here, so the 40 of a header is fixed and not measured.
    EXPECT_EQ(delegate.rowHeight(header, W), 40);
}

TEST_F(CardPaneTest, DetailsShowFilledDetailFieldsAndNotesFollowTheCard)
{
    CardViewController controller(wallet.wallet, services);
    controller.widget()->resize(400, 600);
    controller.widget()->show();
    // The detail field between these two is left empty and must not take up a row, so two rows are
    // expected and not three.
    auto card = wallet.addCard(kPasswordCard, {{0x8016, "Mail"}, {0x801E, "First detail"}, {0x8020, "Third"}});
    card->setNotes("Some notes");
    controller.selectCard(card);
    const GridRows& details = controller.detailsViewController().tableValues();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0]->value(), "First detail");
    EXPECT_EQ(details[1]->value(), "Third");
    QTextEdit& notes = controller.noteFieldViewController().noteFieldTextView();
    EXPECT_EQ(notes.toPlainText(), "Some notes");
    // Written to the card and not typed into the view, so the text view has to follow the card's
    // announcement.
    card->setNotes("Edited elsewhere");
    EXPECT_EQ(notes.toPlainText(), "Edited elsewhere");
    EXPECT_TRUE(controller.detailsViewController().containerView()->isVisible());
    EXPECT_TRUE(controller.noteFieldViewController().containerView()->isVisible());

    // The card type decides which lower panes show: a picture card keeps the notes and loses the
    // details, a note card the other way round. isVisible() can be used because the widget was
    // shown above.
    controller.selectCard(wallet.addCard(kPictureCard));
    EXPECT_FALSE(controller.detailsViewController().containerView()->isVisible());
    EXPECT_TRUE(controller.noteFieldViewController().containerView()->isVisible());
    controller.selectCard(wallet.addCard(kNoteCard));
    EXPECT_TRUE(controller.detailsViewController().containerView()->isVisible());
    EXPECT_FALSE(controller.noteFieldViewController().containerView()->isVisible());
    controller.widget()->hide();
}

// The panes are kept one point apart and equally high. At 101 that leaves (101 - 1) / 2 = 50 for
// each, with the gap at y 50.
TEST(DetailsAndNotesContainer, AnOddHeightGivesBothPanesTheSameHeight)
{
    DetailsAndNotesContainerView container;
    auto* details = new QWidget;
    auto* notes = new QWidget;
    container.setPanes(details, notes);
    container.resize(200, 101);
    container.show();
    EXPECT_EQ(details->geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(notes->geometry(), QRect(0, 51, 200, 50));
    container.resize(200, 100);
    // An even height leaves no spare point for the gap. Both panes stay 50 high and the upper one
    // moves up to -1, which puts the gap at y 49.
    EXPECT_EQ(details->geometry(), QRect(0, -1, 200, 50)) << "1 point above the middle";
    EXPECT_EQ(notes->geometry(), QRect(0, 50, 200, 50));
}

} // namespace
