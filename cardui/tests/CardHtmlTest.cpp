/*
 * Follows a card on its way to the preview: CardXml writes the card as XML, CardTransforms turns
 * that into HTML with a style sheet, and CardPreview displays the page. The early tests check the
 * exact XML and the transform's failures without a window. The later ones use CardPreview alone,
 * then inside the wallet window, where its tab must be showing before it takes up the selected
 * card. Most cards come from a small test wallet, the others from a copy of the sample wallet.
 */
#include "CardTestWallet.h"

#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/AppBundle.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/CardPreview.h"
#include "cardui/html/CardTransforms.h"
#include "cardui/html/CardXml.h"
#include "cardui/html/PixelSize.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CategoryObject.h"

#include "ShellTest.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Returns null when the card has no field with the id, so callers that dereference the result must
// ask for one that exists.
std::shared_ptr<CardField> fieldWithId(CardObject& card, uint32_t id)
{
    for (const auto& field : *card.fieldList())
        if (field->fieldId() == id)
            return field;
    return nullptr;
}

TEST(CardXml, ColoursAsSixLowerCaseHexDigits)
{
    EXPECT_EQ(CardXml::colorText(Qt::white), "ffffff");
    EXPECT_EQ(CardXml::colorText(Qt::black), "000000");
    // Half of 255 is 127.5, and the expected 7f (127) shows that the fraction is cut off; rounding
    // up would give 80.
    EXPECT_EQ(CardXml::colorText(QColor::fromRgbF(0.5f, 1.0f, 0.0f)), "7fff00");
    EXPECT_EQ(CardXml::colorText(QColor(0x12, 0xAB, 0xEF)), "12abef");
}

TEST(CardXml, FieldLabels)
{
    struct Case {
        const char* label;
        uint32_t type;
        const char* shown;
    };
    // For type 0 a colon and a space are added, and a colon already at the end is reused only if
    // it is the label's first: "Name:" gives "Name: ", but "A:B:" gives "A:B:: ". Type 1 labels
    // stay as they are.
    for (const Case& c : {Case{"Name", 0, "Name: "}, Case{"Name:", 0, "Name: "}, Case{"A:B", 0, "A:B: "},
                          Case{"A:B:", 0, "A:B:: "}, Case{"PIN", 1, "PIN"}, Case{"PIN:", 1, "PIN:"}, Case{"", 0, ": "}})
        EXPECT_EQ(CardXml::fieldLabel(c.label, c.type), c.shown) << c.label;
}

// Password card (type 4): user name 0x8017, password 0x8018, log-in URL 0x8019.
TEST(CardXml, TheDocumentOfACard)
{
    CardTestWallet test;
    auto card = test.addCard(4, {{0x8017, "jane"}, {0x8019, "https://example.com/a?b=1&c=2"}});
    ASSERT_TRUE(card);
    card->setHasBorder(true);
    card->setCardColorScalar(0xFFFFFF);
    // The scalar has red in its low byte and the XML writes red first, so 0x000080 comes out as
    // 800000.
    card->setTextColorScalar(0x000080);
    const QByteArray xml = CardXml::xmlData(*card);
    // The comparison is exact, so the order of attributes and fields counts too. The password
    // field was given no value and does not appear, field ids are hexadecimal without a prefix,
    // and the ampersand in the URL is escaped.
    const QString expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<card name=\"Card 1\" cardtype=\"Password\" hasBorder=\"1\" hasIconShowing=\"0\" hasRoundCorners=\"0\" "
        "hasScrollBars=\"0\" hasFillgateEnabled=\"1\" hasHiddenFieldShowing=\"0\" doesRememberHiddenFieldState=\"0\" "
        "cardColor=\"ffffff\" textColor=\"800000\" icon=\"qrc:/bundle/icons/icon2015_Password.png\">"
        "<field type=\"8\" fieldid=\"8017\" showOnCard=\"1\"><value>jane</value><label>User Name: </label></field>"
        "<field type=\"7\" fieldid=\"8019\" showOnCard=\"1\"><value>https://example.com/a?b=1&amp;c=2</value>"
        "<label>URL: </label></field>"
        "<notes/></card>\n";
    EXPECT_EQ(QString::fromUtf8(xml), expected);
    EXPECT_FALSE(xml.contains("picture")) << "no linked picture";
    // Qt opens a compiled-in file by a path starting with a colon; the qrc: address in the XML
    // names the same resource.
    EXPECT_FALSE(QImage(":/bundle/icons/icon2015_Password.png").isNull()) << "the icon's picture is compiled in";
}

TEST(CardXml, LineBreaksOnlyAtCarriageReturnLineFeed)
{
    CardTestWallet test;
    auto pair = test.addCard(4, {{0x8017, "a\r\nb"}, {0x8019, "c\nd"}});
    const QByteArray xml = CardXml::xmlData(*pair);
    EXPECT_TRUE(xml.contains("<value>a<br/>b</value>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<value>c\nd</value>")) << xml.toStdString();

    const XmlDocPtr document = CardXml::xmlDocument(*pair);
    // Goes from the card element to its first field, then to that field's first child, so the
    // value must come before the label. The nodes belong to the document, which has to stay alive
    // while they are read.
    xmlNode* value = xmlDocGetRootElement(document.get())->children->children;
    int texts = 0, breaks = 0;
    for (xmlNode* node = value->children; node; node = node->next)
        node->type == XML_TEXT_NODE ? ++texts : ++breaks;
    // The value "a\r\nb" becomes three nodes: the text a, a break element and the text b.
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(breaks, 1);
}

TEST(CardXml, ALinkedPictureAndNotes)
{
    CardTestWallet test;
    auto card = test.addCard(20);
    ASSERT_TRUE(card->linkToPicture("/pictures/beach photo.png"));
    card->setNotes("on the beach");
    const QByteArray xml = CardXml::xmlData(*card);
    // The path is read back from the card because it need not equal the one passed in; the test
    // relies just on its file name.
    const QString linked = card->linkedPicturePath();
    ASSERT_TRUE(linked.endsWith("/beach photo.png")) << linked.toStdString();
    // The attribute holds an encoded file URL, not a plain path, so the space in the name becomes
    // %20.
    EXPECT_TRUE(xml.contains("picture=\"" + QUrl::fromLocalFile(linked).toEncoded() + "\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("%20photo.png\""));
    EXPECT_TRUE(xml.contains("picturePosition=\"" + QByteArray::number(card->picturePosition()) + "\""));
    EXPECT_TRUE(xml.endsWith("<notes>on the beach</notes></card>\n")) << xml.toStdString();
}

TEST(CardTransforms, TheStyleSheetMakesAReadablePage)
{
    CardTestWallet test;
    auto card = test.addCard(4, {{0x8017, "jane"}, {0x8018, "s3cret"}});
    const QString html = QString::fromUtf8(CardTransforms::shared().htmlString(*card));
    EXPECT_TRUE(html.contains("<html")) << html.toStdString();
    EXPECT_TRUE(html.contains(card->name().toHtmlEscaped()));
    EXPECT_TRUE(html.contains("jane"));
}

TEST(CardTransforms, ABrokenStyleSheetOrAForbiddenReadGivesNothing)
{
    CardTestWallet test;
    auto card = test.addCard(4, {{0x8017, "jane"}});
    // The first sheet is not well-formed XML; the second is, but is no style sheet. Both give an
    // empty result instead of an error.
    EXPECT_TRUE(CardTransforms("<xsl:stylesheet").htmlString(*card).isEmpty());
    EXPECT_TRUE(CardTransforms("<root/>").htmlString(*card).isEmpty());
    ScratchFolder dir;
    QFile secret(dir.filePath("secret.xml"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<secret>do not read</secret>");
    secret.close();
    // A proper style sheet whose only output is the content of a local file, fetched with XSLT's
    // document() function.
    const QByteArray reader = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                              "<xsl:template match='/'><p><xsl:value-of select=\"document('" +
                              QUrl::fromLocalFile(secret.fileName()).toEncoded() +
                              "')\"/></p></xsl:template></xsl:stylesheet>";
    CardTransforms transforms(reader);
    // Must hold first: a sheet that failed to load would give no output either, and the check
    // below would pass without testing the forbidden read.
    ASSERT_TRUE(transforms.isValid());
    EXPECT_FALSE(transforms.htmlString(*card).contains("do not read"));
}

TEST(PixelSize, ThePixelsOfAnImageWhateverItsRatio)
{
    // At a ratio of 2 the image's logical size is 32 by 20, but pixelSize has to report the stored
    // 64 by 40. A null image gives 0 by 0.
    QImage image(64, 40, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    EXPECT_EQ(pixelSize(image), QSize(64, 40));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 20));
    EXPECT_EQ(pixelSize(QImage()), QSize(0, 0));
}

// The first card of the type under the object, depth first, shortcuts left out.
std::shared_ptr<CardObject> firstCardOfType(WalletObject& parent, uint32_t type)
{
    // The parent must have a child list, as it is dereferenced directly. The result shares
    // ownership with the tree.
    for (const auto& child : *parent.children()) {
        if (child->isCard()) {
            auto card = std::static_pointer_cast<CardObject>(child);
            if (card->cardType() == type && !card->isShortcut())
                return card;
        } else if (auto found = firstCardOfType(*child, type)) {
            return found;
        }
    }
    return nullptr;
}

// Members are destroyed in reverse order, so the wallet goes before the folder that holds its
// file.
class CardPreviewTest : public ::testing::Test {
protected:
    // The sample wallet, unlocked.
    void openSample()
    {
        // Works on a writable copy, leaving the bundled wallet alone. The order matters: open,
        // unlock with the password, then load the categories. A failed ASSERT leaves only this
        // function, not the test that called it.
        path = folder.filePath("My Wallet.wlt");
        ASSERT_TRUE(QFile::copy(AppBundle::pathForResource("My Wallet", "wlt"), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("sample"));
        ASSERT_TRUE(wallet.loadCategories());
    }

    apptesting::ScriptedSeams seams;
    ScratchFolder folder;
    QString path;
    WalletDatabaseFile wallet;
};

TEST_F(CardPreviewTest, ThePaymentCardOfTheSampleWallet)
{
    openSample();
    auto card = firstCardOfType(*wallet.rootCategory(), 0);
    ASSERT_TRUE(card);
    CardPreview preview;
    preview.resize(480, 400);
    preview.show();
    preview.showWalletObject(card.get());
    const QString text = preview.toPlainText();
    EXPECT_TRUE(text.contains(card->name())) << text.toStdString();
    int shownValues = 0;
    for (const auto& field : *card->fieldList())
        if (field->type() != 1 && field->type() != 9 && !field->stringValue().isEmpty()) {
            // Only the first line is looked up, because a CR LF in a value becomes a break in the
            // page and the whole value would not be found as one string.
            EXPECT_TRUE(text.contains(field->stringValue().split("\r\n").first())) << field->label().toStdString();
            ++shownValues;
        }
    // Keeps the loop from passing without having checked anything: at least two values must have
    // been compared.
    EXPECT_GT(shownValues, 1);
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(preview, "card-preview", &png));

    // Another selection blanks it; a category leaves it empty.
    preview.showWalletObject(card->parent());
    EXPECT_TRUE(preview.toPlainText().isEmpty());
    EXPECT_EQ(preview.card(), nullptr);
}

TEST_F(CardPreviewTest, AClickedLinkGoesToTheUrlOpenerAndThePreviewStays)
{
    CardTestWallet test;
    auto card = test.addCard(4, {{0x8017, "jane"}, {0x8019, "https://example.com/sign-in"}});
    CardPreview preview;
    preview.resize(480, 400);
    preview.show();
    preview.showWalletObject(card.get());
    const QString before = preview.toHtml();
    // The link's place on screen.
    QTextCursor cursor;
    // The break leaves just the inner loop; the outer one stops because the cursor is no longer
    // null.
    for (QTextBlock block = preview.document()->begin(); block.isValid() && cursor.isNull(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isAnchor()) {
                cursor = QTextCursor(preview.document());
                // One character past the fragment's start, so that the click lands within the link
                // and not on its edge.
                cursor.setPosition(fragment.fragment().position() + 1);
                break;
            }
    ASSERT_FALSE(cursor.isNull());
    // The cursor's rectangle is in viewport coordinates, so the click has to go to the viewport,
    // not to the preview itself.
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, preview.cursorRect(cursor).center());
    ASSERT_EQ(seams.urls.opened, QList<QUrl>{QUrl("https://example.com/sign-in")});
    EXPECT_EQ(preview.card(), card);
    EXPECT_EQ(preview.toHtml(), before);
    // A text browser that had followed the link itself would now have a source.
    EXPECT_TRUE(preview.source().isEmpty());
}

TEST_F(CardPreviewTest, APropertyChangeReloadsIt)
{
    CardTestWallet test;
    auto card = test.addCard(4, {{0x8017, "jane"}});
    CardPreview preview;
    preview.showWalletObject(card.get());
    ASSERT_TRUE(preview.toPlainText().contains("jane"));
    // The new value must show without another showWalletObject call and without events being
    // processed in between.
    fieldWithId(*card, 0x8017)->setObjectValue(QString("joan"));
    EXPECT_TRUE(preview.toPlainText().contains("joan")) << preview.toPlainText().toStdString();
}

TEST_F(CardPreviewTest, ABrokenStyleSheetShowsAnEmptyPageAndNoError)
{
    CardTestWallet test;
    auto card = test.addCard(4, {{0x8017, "jane"}});
    // The preview gets a pointer to these transforms, so they are declared first and outlive it.
    const CardTransforms broken("<xsl:stylesheet version='1.0'");
    CardPreview preview(nullptr, &broken);
    preview.showWalletObject(card.get()); // an alert would fail the test
    EXPECT_TRUE(preview.toPlainText().isEmpty());
    // The card stays set although its page is empty, so a failed transform is not the same state
    // as no selection.
    EXPECT_EQ(preview.card(), card);
}

class CardPreviewWindowTest : public ShellTest {
protected:
    ScratchFolder folder;
};

TEST_F(CardPreviewWindowTest, TheWalletWindowShowsThePreviewOfTheSelectedCardInATab)
{
    WalletDocument* document = openSampleWallet(folder.filePath("My Wallet.wlt"));
    ASSERT_NE(document, nullptr);
    WalletWindow* window = document->window();
    auto card = firstCardOfType(*document->walletFile().rootCategory(), 0);
    ASSERT_TRUE(card);
    auto* tabs = window->findChild<QTabWidget*>("cardColumnTabs");
    auto* preview = window->findChild<CardPreview*>("cardPreview");
    ASSERT_TRUE(tabs && preview);
    // Made only while its tab is shown.
    document->selectWalletObject(card.get());
    // Selecting a card while another tab is in front leaves the preview without one. Bringing its
    // tab forward then picks up the current selection, with no new select call.
    EXPECT_EQ(preview->card(), nullptr);
    tabs->setCurrentWidget(preview);
    EXPECT_EQ(preview->card(), card);
    EXPECT_TRUE(preview->toPlainText().contains(card->name()));
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*window, "wallet-window-card-preview", &shot)) << shot.toStdString();
    document->selectWalletObject(card->parent());
    EXPECT_TRUE(preview->toPlainText().isEmpty()) << "a category blanks the preview";
}

} // namespace
