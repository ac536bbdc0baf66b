#include "AppTestSupport.h"
#include "CardTestWallet.h"

#include "appkit/AppBundle.h"
#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/TextMeasurer.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/CardViewController.h"
#include "cardui/layout/CardLayoutHiddenCell.h"
#include "cardui/layout/CardLayoutTextCell.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <sstream>

namespace {

constexpr QRectF kFace(0, 0, 312, 184);

// The card drawn by its wallet window's card pane, in a view of the card's own size.
class ShownCard {
public:
    explicit ShownCard(WalletDatabaseFile& wallet) : m_controller(wallet, m_services)
    {
        // The pane as a window shows it: its layouts give the face its room.
        m_controller.widget()->resize(445, 558);
        m_controller.widget()->show();
    }
    CardLayoutView& view() { return m_controller.layoutView(); }
    QImage show(WalletObject* card)
    {
        m_controller.showWalletObject(card);
        QImage image(view().size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view().drawRect(painter, QRectF(image.rect()));
        return image;
    }

private:
    RecordingServices m_services;
    CardViewController m_controller;
};

std::string where(const QString& card, const QString& text) { return (card + " / " + text).toStdString(); }

// Every row inside the card, and every value in full inside its row: one line no wider than its
// rectangle, or lines that break inside it.
void expectNothingCut(const CardLayoutView& view, const QString& card)
{
    ASSERT_NE(view.layout(), nullptr) << card.toStdString();
    for (const auto& row : view.layout()->rows()) {
        const QRectF rowRect = row->bounds();
        // A row of empty values takes no height.
        if (rowRect.isEmpty())
            continue;
        EXPECT_TRUE(kFace.contains(rowRect)) << card.toStdString();
        for (const auto& cell : row->cells()) {
            const QRectF cellRect = cell->bounds().translated(rowRect.topLeft());
            if (cell->bounds().isNull())
                continue;
            EXPECT_LE(cellRect.right(), rowRect.right() + 0.5) << card.toStdString();
            const auto* text = dynamic_cast<const CardLayoutTextCell*>(cell.get());
            if (!text)
                continue;
            const QString value = text->item()->text;
            const QRectF valueRect = text->textBounds().translated(cellRect.topLeft());
            EXPECT_LE(valueRect.right(), rowRect.right() + 0.5) << where(card, value);
            EXPECT_LE(text->labelBounds().translated(cellRect.topLeft()).right(), rowRect.right() + 0.5)
                << where(card, value);
            if (text->valueWraps()) {
                const QSizeF wrapped = TextMeasurer::qt().wrappedSize(value, text->valueFont(), valueRect.width());
                EXPECT_LE(wrapped.height(), valueRect.height() + 1) << where(card, value);
            } else {
                EXPECT_LE(QFontMetricsF(text->valueFont()).horizontalAdvance(value), valueRect.width() + 0.01)
                    << where(card, value);
            }
        }
    }
}

// Every piece of text of the last drawing has a contrast of at least 4.5:1 against each pixel of
// the face under it (with the plate drawn under it, if any), and was drawn in that colour.
void expectReadable(const CardLayoutView& view, const QImage& drawn, const QString& card)
{
    const QImage& face = view.faceImage();
    ASSERT_FALSE(view.textsOnFace().isEmpty()) << card.toStdString();
    for (const CardLayoutView::TextOnFace& text : view.textsOnFace()) {
        const QRect area = text.area.toAlignedRect().intersected(face.rect());
        const double textLuminance = ReadableText::luminance(text.color.rgb());
        double worst = 21;
        bool drawnInColour = false;
        // Small text is smoothed: its fullest pixels come close to the colour, the strokes of the
        // smallest text (a crowded card's 9 points) less close.
        const int near = text.area.height() < 12 ? 48 : 24;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                QRgb under = qUnpremultiply(face.pixel(x, y));
                if (qAlpha(under) != 255)
                    continue;
                if (text.plate)
                    under = ReadableText::underPlate(under, *text.plate);
                worst = std::min(worst, ReadableText::contrast(textLuminance, ReadableText::luminance(under)));
                const QColor pixel = QColor::fromRgba(qUnpremultiply(drawn.pixel(x, y)));
                drawnInColour = drawnInColour || (std::abs(pixel.red() - text.color.red()) <= near &&
                                                  std::abs(pixel.green() - text.color.green()) <= near &&
                                                  std::abs(pixel.blue() - text.color.blue()) <= near);
            }
        }
        std::ostringstream at;
        at << card.toStdString() << " at " << text.area.x() << "," << text.area.y() << " in "
           << text.color.name().toStdString();
        EXPECT_GE(worst, ReadableText::kMinimumContrast) << at.str();
        EXPECT_TRUE(drawnInColour) << at.str();
    }
}

bool rowHasValue(const CardLayoutRow& row)
{
    for (const auto& cell : row.cells()) {
        if (const auto* text = dynamic_cast<const CardLayoutTextCell*>(cell.get());
            text && !text->item()->text.isEmpty())
            return true;
        if (const auto* hidden = dynamic_cast<const CardLayoutHiddenCell*>(cell.get());
            hidden && !hidden->item()->text.isEmpty())
            return true;
    }
    return false;
}

void collectCards(WalletObject& object, std::vector<WalletObject*>& cards)
{
    if (object.isCard()) {
        cards.push_back(&object);
        return;
    }
    if (object.children())
        for (const auto& child : *object.children())
            collectCards(*child, cards);
}

// The text cell of the last layout that shows the value, or none.
const CardLayoutTextCell* cellShowing(const CardLayoutView& view, const QString& value)
{
    for (const auto& row : view.layout()->rows())
        for (const auto& cell : row->cells())
            if (const auto* text = dynamic_cast<const CardLayoutTextCell*>(cell.get());
                text && text->item()->text == value)
                return text;
    return nullptr;
}

uint64_t scalar(const QColor& color) { return uint64_t(color.red() | color.green() << 8 | color.blue() << 16); }

} // namespace

TEST(CardFaceReadability, TheSampleWalletsFacesShowEveryValueReadably)
{
    ScratchFolder dir;
    const QString path = dir.filePath("My Wallet.wlt");
    ASSERT_TRUE(QFile::copy(AppBundle::pathForResource("My Wallet", "wlt"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()) && wallet.providePassword("sample") && wallet.loadCategories());
    std::vector<WalletObject*> cards;
    for (const auto& category : wallet.categories())
        collectCards(*category, cards);
    ASSERT_GE(cards.size(), 20u);
    ShownCard shown(wallet);
    int faces = 0;
    for (WalletObject* card : cards) {
        const auto& object = static_cast<CardObject&>(*card);
        // Notes and pictures have no face of fields.
        if (object.cardType() == 18 || object.cardType() == 20)
            continue;
        const QImage drawn = shown.show(card);
        ++faces;
        expectNothingCut(shown.view(), card->name());
        for (const auto& row : shown.view().layout()->rows())
            EXPECT_FALSE(row->bounds().isNull() && rowHasValue(*row))
                << card->name().toStdString() << ": a row was hidden";
        expectReadable(shown.view(), drawn, card->name());
        if (card->name() == "Everyday Checking") {
            // Its account number once lost its last digit at the card's edge.
            const CardLayoutTextCell* number = cellShowing(shown.view(), "00123456789");
            ASSERT_NE(number, nullptr);
            EXPECT_FALSE(number->valueWraps());
            EXPECT_LE(QFontMetricsF(number->valueFont()).horizontalAdvance("00123456789"),
                      number->textBounds().width() + 0.01);
            EXPECT_TRUE(apptesting::grabToPng(shown.view(), "card-face-everyday-checking"));
        }
    }
    EXPECT_GE(faces, 15);
    wallet.close();
}

TEST(CardFaceReadability, LongValuesShrinkOrWrapAndEveryColourReads)
{
    CardTestWallet test;
    const QString longNumber = QStringLiteral("00123456789012345678901234567890123");
    const QString longWords = QStringLiteral("Northwind Cooperative Savings and Loan Bank of the Western Isles");
    const std::vector<std::pair<uint32_t, QString>> bank = {
        {0x8016, longWords},
        {0x8017, QStringLiteral("Checking and more checking")},
        {0x8018, longNumber},
        {0x801C, QStringLiteral("20-00-00-00-00-00-00")},
        {0x801D, longNumber},
        {0x801B, QStringLiteral("123456789012345678901234567890")},
        {0x801E, QStringLiteral("https://www.example.com/a/very/long/path/to/the/online/banking/login/page")}};
    const std::vector<std::pair<uint32_t, QString>> payment = {
        {0x8017, longWords},
        {0x8016, QStringLiteral("Visa")},
        {0x8018, QStringLiteral("4111 1111 1111 1111 1111 1111")},
        {0x801A, QStringLiteral("Alexandra Wilhelmina Sample-Montgomery")},
        {0x8020, QStringLiteral("1234")}};
    // Card colour, text colour: ordinary, the text colour too close to the card's, mid tones.
    const std::vector<std::pair<QColor, QColor>> colours = {
        {QColor("#2e7d32"), Qt::white}, {QColor("#1a3d7c"), Qt::white},        {Qt::black, Qt::white},
        {QColor("#fff5c0"), Qt::white}, {QColor("#808080"), Qt::black},        {QColor("#808080"), Qt::white},
        {Qt::white, QColor("#e0e0e0")}, {QColor("#e3f2fd"), QColor("#4a148c")}};
    ShownCard shown(test.wallet);
    for (const auto& [cardColour, textColour] : colours) {
        for (const auto& [type, values] : {std::pair{1u, bank}, {0u, payment}}) {
            std::shared_ptr<CardObject> card = test.addCard(type, values);
            ASSERT_NE(card, nullptr);
            card->setCardColorScalar(scalar(cardColour));
            card->setTextColorScalar(scalar(textColour));
            const QImage drawn = shown.show(card.get());
            const QString name = QString("type %1 %2 on %3").arg(type).arg(textColour.name(), cardColour.name());
            expectNothingCut(shown.view(), name);
            expectReadable(shown.view(), drawn, name);
        }
    }
}

TEST(CardFaceReadability, ACrowdedFaceMakesItsTextSmallerRatherThanHideARow)
{
    // A bank card with every field on its face filled: beside their labels, the account's type and
    // number do not fit one row at 12 points, and wrapping them left no room for the last row.
    CardTestWallet test;
    std::vector<std::pair<uint32_t, QString>> values;
    for (const QJsonValue& entry : CardDefinitions::sharedDefinitions().fieldListForCardId(1)) {
        const QJsonObject field = entry.toObject();
        if (field["ShowOnCard"].toBool() && field["FieldType"].toInt() != 11)
            values.emplace_back(WalletDatabaseFile::cardFieldIdBaseOffset() + uint32_t(field["FieldId"].toInt()),
                                QStringLiteral("Example value"));
    }
    ShownCard shown(test.wallet);
    std::shared_ptr<CardObject> card = test.addCard(1, values);
    ASSERT_NE(card, nullptr);
    const QImage drawn = shown.show(card.get());
    expectNothingCut(shown.view(), "bank card");
    expectReadable(shown.view(), drawn, "bank card");
    for (const auto& row : shown.view().layout()->rows()) {
        EXPECT_FALSE(row->bounds().isNull() && rowHasValue(*row)) << "a row was hidden";
        for (const auto& cell : row->cells()) {
            if (const auto* text = dynamic_cast<const CardLayoutTextCell*>(cell.get());
                text && !text->item()->text.isEmpty()) {
                EXPECT_GE(fontSize(text->valueFont()), 9.0);
            }
        }
    }
}

TEST(CardFaceReadability, ATextColourThatReadsIsKeptAndTheGlossIsHeldForIt)
{
    // Black text on white: as chosen, with the whole gloss.
    CardFaceColors plain = CardFaceColors::forCard(Qt::white, Qt::black, true);
    EXPECT_EQ(plain.text, QColor(Qt::black));
    EXPECT_EQ(plain.glossStrength, 1);
    // White text on the sample's green: kept, with the face darkened where it would wash it out.
    CardFaceColors green = CardFaceColors::forCard(QColor("#2e7d32"), Qt::white, true);
    EXPECT_EQ(green.text, QColor(Qt::white));
    EXPECT_LT(green.glossStrength, 1);
    EXPECT_LT(green.gradientBottom.lightness(), QColor("#2e7d32").lighter(130).lightness());
    // White text on pale yellow cannot read: the nearest colour that does is a dark one.
    CardFaceColors pale = CardFaceColors::forCard(QColor("#fff5c0"), Qt::white, false);
    ReadableText::Extremes face;
    face.add(QColor("#fff5c0").rgb());
    EXPECT_TRUE(ReadableText::isReadable(pale.text, face));
    EXPECT_LT(pale.text.lightness(), 128);
}
