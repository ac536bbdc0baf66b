/*
 * Prints wallets into PDF files and reads them back with the Poppler command line tools, to check
 * which cards appear, in what order and on which page. The PrintTest cases go through the
 * application: open a wallet, queue a script that answers the print dialog with a file name,
 * print, then search the text of the PDF. The PrintGeometry cases need neither dialog nor file;
 * they give PrintView a measurer with fixed character sizes, so that each rectangle and page break
 * can be worked out by hand. The tools pdftotext, pdfinfo and pdftoppm have to be installed.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/print/PrintController.h"
#include "app/print/PrintPages.h"
#include "app/print/PrintView.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/TextMeasurer.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

#include <sys/stat.h>

namespace {

// Every character is half the font size wide, a line as high as the font size; text wraps at
// the last character that fits.
class FixedMeasurer : public TextMeasurer {
public:
    // Ignores which characters are in the text, so a width follows from the length alone: 5
    // characters at size 10 are 25 wide and 10 high.
    QSizeF lineSize(const QString& text, const QFont& font) const override
    {
        return {text.size() * fontSize(font) / 2, fontSize(font)};
    }
    QSizeF blockSize(const QString& text, const QFont& font, qreal width) const override
    {
        const qreal advance = fontSize(font) / 2;
        // At least one character goes on a line, even in a column narrower than that; otherwise
        // the division below would be by zero.
        const qsizetype perLine = std::max<qsizetype>(1, qsizetype(width / advance));
        // Rounds up: 120 characters at 59 a line give (120 + 58) / 59 = 3 lines. An empty text
        // gives 0 lines and so no height.
        const qsizetype lines = (text.size() + perLine - 1) / perLine;
        return {std::min<qreal>(width, text.size() * advance), lines * fontSize(font)};
    }
    qreal descender(const QFont& font) const override { return -fontSize(font) / 4; }
};

// pdftotext's text of the file (one page, or all with 0), in layout mode.
QString pdfText(const QString& pdf, int page = 0)
{
    // The layout mode keeps a label and its value side by side on one line, which the patterns of
    // the form "label, spaces, value" rely on.
    QStringList arguments{"-layout"};
    // First and last page are set to the same number to get just that page.
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    arguments << pdf << "-";
    QProcess process;
    process.start("pdftotext", arguments);
    // Waits up to 30 seconds. If the tool cannot be started the text comes back empty, and the
    // tests that look for a card in it fail.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    QProcess process;
    process.start("pdfinfo", {pdf});
    process.waitForFinished(30000);
    const QRegularExpressionMatch match =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(process.readAllStandardOutput()));
    // -1 stands for no page count found, which fails the lower bounds the tests set.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The names in the order the text shows them.
QStringList inOrder(const QString& text, const QStringList& names)
{
    // Position comes first in the pair, so sorting puts the names in the order of their first
    // appearance. A name that is not in the text is left out, so the result also shows which cards
    // were printed.
    QList<QPair<qsizetype, QString>> found;
    for (const QString& name : names)
        if (qsizetype at = text.indexOf(name); at >= 0)
            found.append({at, name});
    std::sort(found.begin(), found.end());
    QStringList order;
    for (const auto& [at, name] : found)
        order << name;
    return order;
}

// Changes the first field of the given type on the card and fails the test if there is none. A
// null label, the default, leaves the field's label alone; an empty but non-null one would be
// written.
void setFieldOfType(WalletDatabaseFile& wallet, uint64_t cardId, uint32_t type, const QString& value,
                    const QString& label = QString())
{
    const std::optional<CardFieldList> fields = wallet.getCompleteFieldListForCard(cardId);
    ASSERT_TRUE(fields);
    for (const auto& field : *fields) {
        if (field->type() == type) {
            ASSERT_TRUE(wallet.updateCardFieldValue(cardId, field->fieldId(), value));
            if (!label.isNull()) {
                ASSERT_TRUE(wallet.updateCardFieldLabel(cardId, field->fieldId(), label));
            }
            return;
        }
    }
    FAIL() << "no field of type " << type;
}

class PrintTest : public ShellTest {
protected:
    void TearDown() override
    {
        // An expected alert or dialog that did not come up fails the test here, so a print that
        // ends before its dialog is noticed even if the test checks nothing else.
        EXPECT_TRUE(seams.alerts.allAnswered());
        EXPECT_TRUE(seams.modal.allRun());
        ShellTest::TearDown();
    }
    // Alpha: two cards and the subcategory Sub with one; Gamma: a shortcut to Sub's card; Media: a
    // picture card, a note card and a card with a hidden value whose label ends in a colon.
    WalletDocument* openFixture()
    {
        const QString path = dir.filePath("Household.wlt");
        // EXPECT is used because the fatal form cannot stand in a function that returns a value.
        // Callers check the returned pointer instead.
        EXPECT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
            const uint64_t alpha = addCategory(wallet, "Alpha");
            const uint64_t sub = addCategory(wallet, "Sub", alpha);
            const uint64_t gamma = addCategory(wallet, "Gamma");
            const uint64_t media = addCategory(wallet, "Media");
            setFieldOfType(wallet, addCard(wallet, "Card A1", alpha), 0, "alpha one");
            wallet.updateCardNotes(addCard(wallet, "Card A2", alpha), "Remember me");
            // The card's id is kept since the shortcut in Gamma has to name it as its source.
            const uint64_t b1 = addCard(wallet, "Card B1", sub);
            setFieldOfType(wallet, b1, 0, "bee value");
            std::shared_ptr<CardObject> shortcut;
            wallet.addNewShortcutWithName("Link to B1", b1, wallet.categoryWithID(gamma).get(), &shortcut);
            wallet.updateCardLinkToPicture(addCard(wallet, "Photo", media, 20), "/pictures/beach.png");
            setFieldOfType(wallet, addCard(wallet, "Memo", media, 18), 0, "buy milk");
            setFieldOfType(wallet, addCard(wallet, "Vault", media, 0), 1, "s3cret", "Secret PIN:");
        }));
        if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        // value(0) gives a null pointer for an empty list, where an index would be out of range.
        return app->documentController().documents().value(0);
    }
    // Answers the print dialog by printing into a PDF file.
    void printToPdf(const QString& pdf)
    {
        // The path is captured by value, as the script runs after this function has returned.
        seams.modal.expect([pdf](QDialog& dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(&dialog);
            ASSERT_NE(printDialog, nullptr);
            printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            printDialog->printer()->setOutputFileName(pdf);
            // Ends the dialog as accepted without a click, so the printing code goes on with the
            // printer set up above.
            dialog.done(QDialog::Accepted);
        });
    }
    // Selects the first category with exactly this name, at whatever level, and returns false when
    // there is none.
    bool selectCategory(WalletDocument& document, const QString& name)
    {
        for (const auto& category : document.walletFile().categories())
            if (category->name() == name)
                return document.selectWalletObject(category.get());
        return false;
    }

    QTemporaryDir dir;
};

TEST_F(PrintTest, PrintingASelectedCategoryPrintsItsOwnCardsOnly)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(selectCategory(*document, "Alpha"));
    const QString pdf = dir.filePath("alpha.pdf");
    printToPdf(pdf);
    document->printSelection();
    const QString text = pdfText(pdf);
    // More names are asked for than should be found: Card B1 is in the subcategory Sub and must
    // not come along with Alpha.
    EXPECT_EQ(inOrder(text, {"Card A1", "Card A2", "Card B1", "Link to B1", "Memo"}),
              (QStringList{"Card A1", "Card A2"}))
        << text.toStdString();
    // Each card prints its own category row, so two cards give two.
    EXPECT_EQ(text.count(QRegularExpression("Category:\\s+Alpha")), 2);
    EXPECT_TRUE(text.contains(QRegularExpression("Notes:\\s+Remember me")));
    EXPECT_EQ(text.count("Notes:"), 1) << "a card with empty notes prints no Notes row";
}

TEST_F(PrintTest, PrintingTheWalletGoesCategoryByCategoryWithShortcutsAsSuch)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    const QString pdf = dir.filePath("wallet.pdf");
    printToPdf(pdf);
    QAction* printWallet = document->window()->menu().action("printWalletAction");
    ASSERT_NE(printWallet, nullptr);
    // Brings the enabled states up to date first; an action that has been disabled ignores
    // trigger(), and no dialog would open.
    document->window()->menu().validate();
    ASSERT_TRUE(printWallet->isEnabled());
    printWallet->trigger();
    const QString text = pdfText(pdf);
    // Sub's card follows those of its parent Alpha, then come Gamma and Media. Memo stands before
    // Photo although the fixture added Photo first.
    EXPECT_EQ(inOrder(text, {"Card A1", "Card A2", "Card B1", "Link to B1", "Memo", "Photo", "Vault"}),
              (QStringList{"Card A1", "Card A2", "Card B1", "Link to B1", "Memo", "Photo", "Vault"}))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Category:\\s+Sub")));
    EXPECT_TRUE(text.contains("This is a shortcut to the Card B1 card."));
    // The linked picture's full path, which may wrap in its column.
    EXPECT_TRUE(text.contains(QRegularExpression("Linked Image:\\s+/[^\\n]*(\\n\\s+[^\\n]*)?/beach\\.png")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Note:\\s+buy milk")));
    EXPECT_TRUE(text.contains(QRegularExpression("Secret PIN:\\s+s3cret"))) << "hidden values print in clear";
    // The fixture's label already ends in a colon, and the row must not add another.
    EXPECT_FALSE(text.contains("PIN::"));
}

TEST_F(PrintTest, AShortcutInASelectedCategoryPrintsItsSourceCard)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(selectCategory(*document, "Gamma"));
    const QString pdf = dir.filePath("gamma.pdf");
    printToPdf(pdf);
    document->printSelection();
    const QString text = pdfText(pdf);
    // Gamma holds nothing but the shortcut. Here the source card is printed in its place, with its
    // own name, value and category, unlike the whole wallet, where the source has its own turn and
    // the shortcut is only mentioned.
    EXPECT_TRUE(text.contains("Card B1")) << text.toStdString();
    EXPECT_TRUE(text.contains("bee value"));
    EXPECT_TRUE(text.contains(QRegularExpression("Category:\\s+Sub")));
    EXPECT_FALSE(text.contains("Link to B1"));
    EXPECT_FALSE(text.contains("This is a shortcut"));
}

TEST_F(PrintTest, NothingToPrintIsSaidAndNothingPrinted)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // Two different cases follow: nothing is selected at all, then a category is selected that has
    // no cards. Each has its own message.
    document->selectWalletObject(nullptr);
    seams.alerts.expect("Please select a card or category to print.");
    document->printSelection(); // no print dialog: the modal runner expects none
    std::shared_ptr<CategoryObject> empty;
    ASSERT_TRUE(document->walletFile().addNewCategoryWithName("Empty", ~uint64_t(0), nullptr, &empty));
    ASSERT_TRUE(document->selectWalletObject(empty.get()));
    seams.alerts.expect("There are no cards to print.");
    document->printSelection();
    // Stops the test if an alert is missing, since the next line takes the second one by index.
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown()[1].buttons, QStringList{"OK"});
}

TEST_F(PrintTest, EveryPageCarriesTheWalletNameAndItsNumber)
{
    const QString path = dir.filePath("Many Cards.wlt");
    ASSERT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
        const uint64_t category = addCategory(wallet, "Lots");
        // The card numbers are padded to two digits, so "Card 07" fits the pattern used below,
        // while the value says "value of card 7".
        for (int i = 0; i < 40; ++i)
            setFieldOfType(wallet, addCard(wallet, QString("Card %1").arg(i, 2, 10, QChar('0')), category), 0,
                           "value of card " + QString::number(i));
    }));
    ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
    WalletDocument* document = app->documentController().documents().value(0);
    const QString pdf = dir.filePath("many.pdf");
    printToPdf(pdf);
    document->printWallet();
    const int pages = pdfPages(pdf);
    // One page would show neither that the number changes nor that cards are kept whole at a
    // break.
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        QStringList lines = pdfText(pdf, page).split('\n');
        // Blank lines go, including the one that holds just the form feed at the end of a page, so
        // the last line left is the footer.
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        const QString footer = lines.isEmpty() ? QString() : lines.last();
        EXPECT_TRUE(footer.contains(QRegularExpression(QString("^\\s*Many Cards\\.wlt\\s+%1\\s*$").arg(page))))
            << "page " << page << ": " << footer.toStdString();
    }
    // No card is cut in two: each card's title and its last row are on the same page.
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QRegularExpressionMatchIterator cards = QRegularExpression("Card (\\d\\d)").globalMatch(text);
        while (cards.hasNext()) {
            // Turning the digits into a number drops the leading zero: "07" becomes 7, as in the
            // card's value.
            const QString number = QString::number(cards.next().captured(1).toInt());
            EXPECT_TRUE(text.contains("value of card " + number))
                << "card " << number.toStdString() << " on page " << page;
        }
    }
}

TEST_F(PrintTest, APrintedPdfIsTheUsersAloneAndReplacesAPlantedLinkNotItsTarget)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // With this mask a newly created file is normally readable by everyone, 0666 without 022 being
    // 0644. The 0600 expected below must therefore come from the printing code. The mask belongs
    // to the whole process, so the old one is put back at the end.
    const mode_t previousMask = ::umask(022);
    // lstat looks at a link itself and not at the file it points to, so a link left in place is
    // not taken for a regular file. A path that cannot be read gives 0, which fails the checks.
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : mode_t(0);
    };
    // A new file, and one that was there readable by everyone.
    const QString fresh = dir.filePath("fresh.pdf");
    const QString existing = dir.filePath("existing.pdf");
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // Makes sure the existing file starts with the wider mode, or its change to 0600 would show
    // nothing.
    ASSERT_EQ(modeOf(existing) & 0777, 0644u);
    // A link planted where the PDF goes, pointing at a file the printout must not reach.
    const QString planted = dir.filePath("planted.pdf");
    const QString victim = dir.filePath("victim.txt");
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("untouched");
    target.close();
    ASSERT_TRUE(QFile::link(victim, planted));

    // The three files go through the same checks: a regular file, readable and writable by its
    // owner alone, with the wallet's contents in it.
    for (const QString& pdf : {fresh, existing, planted}) {
        printToPdf(pdf);
        document->printWallet();
        EXPECT_TRUE(S_ISREG(modeOf(pdf))) << pdf.toStdString();
        EXPECT_EQ(modeOf(pdf) & 0777, 0600u) << pdf.toStdString();
        EXPECT_TRUE(pdfText(pdf).contains("s3cret")) << pdf.toStdString();
    }
    QFile victimAfter(victim);
    // The link's target must still hold its own text, which shows that printing replaced the link
    // and did not write through it.
    ASSERT_TRUE(victimAfter.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimAfter.readAll(), "untouched");
    // Nothing of the private files is left beside the printouts.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    ::umask(previousMask);
}

TEST_F(PrintTest, APrinterThatCannotBeOpenedIsReported)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // The folder does not exist, so the output file cannot be created. The dialog is accepted all
    // the same, and the failure comes up as an alert afterwards.
    printToPdf(dir.filePath("no such folder/out.pdf"));
    seams.alerts.expect("The wallet could not be printed.");
    document->printWallet();
}

TEST(PrintGeometry, PageRectangleAndItsScalingFactor)
{
    struct Case {
        double factor;
        QRectF rect;
    };
    const QSizeF letter(612, 792);
    const QMarginsF margins(72, 90, 72, 90);
    // The margins take 72 + 72 from the width and 90 + 90 from the height, leaving 468 by 612.
    // That is divided by the factor: 2 gives 234 by 306, 0.5 gives 936 by 1224. Zero and negative
    // factors count as 1.
    for (const Case& c :
         {Case{1, QRectF(0, 0, 468, 612)}, Case{2, QRectF(0, 0, 234, 306)}, Case{0.5, QRectF(0, 0, 936, 1224)},
          Case{0, QRectF(0, 0, 468, 612)}, Case{-2, QRectF(0, 0, 468, 612)}})
        EXPECT_EQ(PrintController::getPageRectFromPrintInfo({letter, margins, c.factor}), c.rect) << c.factor;
}

TEST(PrintGeometry, RowsCardsAndColumns)
{
    WalletDatabaseFile noWallet;
    FixedMeasurer measurer;
    // The width of 401 is split into a label column of 100, a gap of 3 and a value column of 298.
    // The height of 10 is just a start, as the view grows with its rows.
    PrintView view(QRectF(0, 0, 401, 10), noWallet, measurer);
    EXPECT_EQ(view.fieldLabelWidth(), 100);
    EXPECT_EQ(view.fieldValueWidth(), 298);

    view.addCardTitleRowWithName("First", "Home", QImage());
    // A reference to the view's own list, so the rows added later are seen through it without
    // asking again.
    const auto& items = view.items();
    // The empty title picture, the name, then "Category:" and its value.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1].text, "First");
    // Without a picture the name starts 5 from the left, which leaves 401 - 5 = 396. The title is
    // 12 high and the category row 10, so the next row starts at 22.
    EXPECT_EQ(items[1].rect, QRectF(5, 0, 396, 12));
    EXPECT_EQ(items[2].text, "Category:");
    EXPECT_EQ(items[2].rect, QRectF(0, 12, 100, 10));
    EXPECT_EQ(items[3].rect, QRectF(103, 12, 298, 10));
    EXPECT_EQ(view.bottomOfLastLine(), 22);

    view.addFieldRowWithLabel("Empty", "");
    // The measurer gives an empty text no height at all, so the 17 comes from the view.
    EXPECT_EQ(items.last().rect, QRectF(103, 22, 298, 17)) << "an empty string is 17 high";
    EXPECT_EQ(items[items.size() - 2].text, "Empty:");
    view.addFieldRowWithLabel("Code:", "x");
    EXPECT_EQ(items[items.size() - 2].text, "Code:");
    // A long value wraps in its column: 298 / 5 = 59 characters a line.
    view.addFieldRowWithLabel("Long", QString(120, 'w'));
    EXPECT_EQ(items.last().rect.height(), 30);
    view.addEnclosingView();
    // The title block of 22, the empty row of 17, the one-line row of 10 and the wrapped row of 30
    // add up to 79, which is also the height of the card area closed by addEnclosingView.
    EXPECT_EQ(view.bottomOfLastLine(), 22 + 17 + 10 + 30);
    EXPECT_EQ(view.cardAreas().value(0), QRectF(0, 0, 401, 79));

    view.addCardTitleRowWithName("Second", "Home", QImage());
    EXPECT_EQ(items[items.size() - 3].rect.y(), 79 + 17) << "17 points below the last row";
    EXPECT_EQ(view.frame().height(), view.bottomOfLastLine()) << "the view grows with its rows";

    // A title picture: the name is centred beside it when it is lower.
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const int top = view.bottomOfLastLine() + 17;
    view.addCardTitleRowWithName("Pic", "Home", picture);
    const qsizetype name = items.size() - 3;
    EXPECT_EQ(items[name - 1].rect, QRectF(0, top, 40, 32));
    // The name starts 5 to the right of the 40 wide picture and keeps 401 - 45 = 356. The title
    // row is 32 high for a picture of 30, and the name is set (32 - 16) / 2 = 8 below its top.
    EXPECT_EQ(items[name].rect, QRectF(45, top + (32 - 16) / 2.0, 356, 12));
    EXPECT_EQ(items[name + 1].rect.y(), top + 32);
}

TEST(PrintGeometry, APageBreakMovesAboveACardThatFitsOnTheNextPage)
{
    WalletDatabaseFile noWallet;
    FixedMeasurer measurer;
    PrintView view(QRectF(0, 0, 400, 10), noWallet, measurer);
    // Cards of 22 + 3 × 10 = 52 points, 17 apart: tops at 0, 69, 138, 207 …
    for (int card = 0; card < 6; ++card) {
        // A title block is 22 high and each of the three rows 10. addEnclosingView ends the card;
        // the areas it records are the ones checked below.
        view.addCardTitleRowWithName(QString("Card %1").arg(card), "Home", QImage());
        for (int row = 0; row < 3; ++row)
            view.addFieldRowWithLabel("Row", "value");
        view.addEnclosingView();
    }
    ASSERT_EQ(view.cardAreas()[2], QRectF(0, 138, 400, 52));
    // A page of 160: the break at 160 cuts the third card 22 below its top (within 40): moved to 138.
    QList<PrintView::PageRange> pages = view.pageRanges(160);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages[0].top, 0);
    EXPECT_EQ(pages[0].bottom, 138);
    // A page starts where the one before it ended, so the moved break neither drops nor repeats a
    // row.
    EXPECT_EQ(pages[1].top, 138);
    EXPECT_EQ(pages.last().bottom, view.bottomOfLastLine());
    // A page of 80: the break at 80 is 11 into the second card (within 20): moved to 69.
    pages = view.pageRanges(80);
    EXPECT_EQ(pages[0].bottom, 69);
    // A page of 100: 31 into the second card, more than 25: not to the card's top, but off the
    // row (91 to 101) it would cut.
    pages = view.pageRanges(100);
    EXPECT_EQ(pages[0].bottom, 91);
}

TEST_F(PrintTest, TheSampleWalletPrintsAReadableFirstPage)
{
    const QString path = dir.filePath("My Wallet.wlt");
    ASSERT_TRUE(QFile::copy(":/bundle/My Wallet.wlt", path));
    // A file copied out of the Qt resources is read-only, so the owner's right to write is added
    // before the wallet is opened.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Queued before the print script, because the password prompt comes up while the document is
    // being opened.
    seams.modal.expect([](QDialog& dialog) {
        apptesting::typeInto(dialog, "passwordField", "sample");
        apptesting::click(dialog, "okButton");
    });
    ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
    WalletDocument* document = app->documentController().documents().value(0);
    const QString pdf = dir.filePath("sample.pdf");
    printToPdf(pdf);
    document->printWallet();
    ASSERT_GE(pdfPages(pdf), 1);
    // Goes into the working directory and not the temporary one, so the picture is still there
    // after the test.
    const QString png = QDir::current().filePath("screenshots/sample-wallet-print");
    QDir().mkpath(QDir::current().filePath("screenshots"));
    QProcess process;
    // Draws page 1 alone at 60 dots per inch. With -singlefile the tool adds ".png" to the name
    // but no page number, which is the name loaded below.
    process.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, png});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    QSet<QRgb> colours;
    // Looks at every second pixel in both directions and stops at the second colour, which is
    // enough to show that something was drawn.
    for (int y = 0; y < page.height() && colours.size() < 2; y += 2)
        for (int x = 0; x < page.width() && colours.size() < 2; x += 2)
            colours.insert(page.pixel(x, y));
    EXPECT_GT(colours.size(), 1) << "the first page is not blank";
}

} // namespace
