#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "cardui/CardAppearance.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/gui/CardPictureCache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(CardAppearance, PackingTruncatesEachComponent)
{
    struct Case {
        QColor color;
        uint32_t packed;
    };
    for (const Case& c : {Case{QColor::fromRgbF(0.5f, 0, 0), 127}, Case{QColor::fromRgbF(0, 0.5f, 0), 127u << 8},
                          Case{QColor::fromRgbF(1, 1, 1), 0xFFFFFF}, Case{QColor::fromRgbF(0, 0, 0.999f), 254u << 16},
                          Case{QColor::fromHsvF(0, 1, 1), 0xFF}})
        EXPECT_EQ(CardAppearance::scalarFromColor(c.color), c.packed) << c.color.name().toStdString();
    const QColor unpacked = CardAppearance::colorFromScalar(0x336699);
    EXPECT_FLOAT_EQ(unpacked.redF(), 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(unpacked.greenF(), 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(unpacked.blueF(), 0x33 / 255.0f);
    EXPECT_EQ(unpacked.alphaF(), 1.0f);
    EXPECT_EQ(CardAppearance::scalarFromColor(unpacked), 0x336699u);
    EXPECT_EQ(CardAppearance::colorFromScalar(0xFF000000u | 0x10), QColor(0x10, 0, 0)) << "bits above 23 are no colour";
}

class CardAppearanceDocumentTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const QString path = dir.filePath("w.wlt");
        ASSERT_TRUE(makeWallet(path, "", QString(), [&](WalletDatabaseFile& wallet) {
            const uint64_t category = addCategory(wallet, "Cards");
            addCard(wallet, "A Card", category);
            cardId = addCard(wallet, "B Card", category);
            addCard(wallet, "Note", category, 18);
        }));
        ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
        document = app->documentController().documents().first();
    }
    CardObject& card(uint64_t id) { return static_cast<CardObject&>(*document->walletFile().objectWithID(id)); }

    QTemporaryDir dir;
    WalletDocument* document = nullptr;
    uint64_t cardId = 0;
};

TEST_F(CardAppearanceDocumentTest, AColourChangeIsUndoneInOneStepByItsName)
{
    UndoManager& undo = document->undoManager();
    const QColor oldCard = CardAppearance::cardColor(card(cardId));
    const uint64_t oldText = card(cardId).textColorScalar();
    CardAppearance::setCardColor(card(cardId), QColor(Qt::red));
    EXPECT_EQ(card(cardId).cardColorScalar(), 0xFFu);
    EXPECT_EQ(document->getSelectedWalletObject()->objectid(), cardId) << "the changed card is selected";
    EXPECT_EQ(undo.undoActionName(), "Card Color");
    QCoreApplication::processEvents(); // the next event: the next undo step
    CardAppearance::setTextColor(card(cardId), QColor(Qt::blue));
    EXPECT_EQ(card(cardId).textColorScalar(), 0xFF0000u);
    EXPECT_EQ(undo.undoActionName(), "Text Color");
    QCoreApplication::processEvents();

    // A new selection must not matter: the step finds the card by its identifier.
    document->selectWalletObject(document->walletFile().categories().first().get());
    undo.undo();
    EXPECT_EQ(card(cardId).textColorScalar(), oldText);
    EXPECT_EQ(undo.undoActionName(), "Card Color");
    undo.undo();
    EXPECT_EQ(CardAppearance::cardColor(card(cardId)), oldCard);
    EXPECT_FALSE(undo.canUndo()) << "undoing registered no new undo step";
    EXPECT_EQ(undo.redoActionName(), "Card Color");
    undo.redo();
    EXPECT_EQ(card(cardId).cardColorScalar(), 0xFFu);

    // What is stored survives the document.
    const QString path = document->fileURL().toLocalFile();
    app->documentController().closeAllDocuments();
    WalletDatabaseFile reopened;
    ASSERT_TRUE(reopened.open(path, QString()) && reopened.loadCategories());
    EXPECT_EQ(static_cast<CardObject&>(*reopened.objectWithID(cardId)).cardColorScalar(), 0xFFu);
    EXPECT_EQ(static_cast<CardObject&>(*reopened.objectWithID(cardId)).textColorScalar(), oldText);
}

TEST_F(CardAppearanceDocumentTest, NoteAndPictureCards)
{
    const auto& cards = *document->walletFile().categories().first()->children();
    for (const auto& object : cards) {
        auto& c = static_cast<CardObject&>(*object);
        EXPECT_EQ(CardAppearance::isNoteCard(c), c.name() == "Note");
        EXPECT_EQ(CardAppearance::isNoteOrPictureCard(c), c.name() == "Note");
    }
}

TEST_F(CardAppearanceDocumentTest, APictureIsDecodedAndItsAbsenceCachedUntilTheModelClearsIt)
{
    WalletDatabaseFile& wallet = document->walletFile();
    CardPictureCache cache(wallet);
    EXPECT_TRUE(CardAppearance::picture(card(cardId), cache).isNull()) << "no picture";

    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString linked = dir.filePath("linked.png");
    ASSERT_TRUE(red.save(linked));
    ASSERT_TRUE(card(cardId).linkToPicture(linked));
    // The link names the file in the wallet's pictures folder.
    const QString target = card(cardId).linkedPicturePath();
    QFile::remove(target);
    EXPECT_TRUE(CardAppearance::picture(card(cardId), cache).isNull()) << "the linked file is missing";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    ASSERT_TRUE(red.save(target)) << target.toStdString();
    EXPECT_TRUE(CardAppearance::picture(card(cardId), cache).isNull()) << "the none stays cached";
    cache.clearCachedImage();
    EXPECT_EQ(CardAppearance::picture(card(cardId), cache).size(), QSize(8, 6));

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage blue(5, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    blue.save(&buffer, "PNG");
    const uint64_t other = document->walletFile().categories().first()->children()->first()->objectid();
    ASSERT_TRUE(card(other).embedPictureData(png, "blue.png"));
    const QImage embedded = CardAppearance::picture(card(other), cache);
    EXPECT_EQ(embedded.size(), QSize(5, 4));
    EXPECT_EQ(embedded.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(CardAppearance::picture(card(cardId), cache).size(), QSize(8, 6)) << "one entry: read again";
}

TEST_F(CardAppearanceDocumentTest, TheWalletBackgroundColour)
{
    CardAppearance::setBackgroundColor(document->walletFile(), QColor::fromRgbF(0.5f, 0.25f, 1));
    EXPECT_EQ(document->walletFile().backgroundColorScalar(), 127u | 63u << 8 | 255u << 16);
    EXPECT_EQ(CardAppearance::backgroundColor(document->walletFile()), QColor(127, 63, 255));
    EXPECT_FALSE(document->undoManager().canUndo()) << "no undo";
}

} // namespace
