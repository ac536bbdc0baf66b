/*
 * Lays out cards as a flat list of positioned text and picture items on one page that grows as
 * needed. addCard picks a path by the kind of card; each path begins with a title row, adds its
 * other rows and ends with addEnclosingView. m_bottomOfLastLine is the shared cursor: a row is
 * placed at it, and advanceTo moves it down and grows the frame. pageRanges reads the collected
 * rects to place the breaks, so it belongs after the last card.
 */
#include "app/print/PrintView.h"

#include "app/WalletTreeRowPicture.h"

#include "appkit/widgets/TextMeasurer.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kNoteCardType = 18;
constexpr uint32_t kNoteFieldId = 32790;

QString tr(const char* text) { return QCoreApplication::translate("PrintView", text); }

// The picture may be held as encoded bytes or as a file path. Another type, or data that cannot be
// decoded, gives a null image.
QImage imageFromPicture(const QVariant& picture)
{
    if (picture.typeId() == QMetaType::QByteArray)
        return QImage::fromData(picture.toByteArray());
    if (picture.typeId() == QMetaType::QString)
        return QImage(picture.toString());
    return QImage();
}

} // namespace

// Labels take a quarter of the width and values the rest less a gap of 3: a width of 500 gives 125
// and 372. The value width is computed from m_fieldLabelWidth, which must therefore stay declared
// before m_fieldValueWidth.
PrintView::PrintView(const QRectF& initialRect, WalletDatabaseFile& wallet, const TextMeasurer& measurer)
    : m_wallet(wallet), m_measurer(measurer), m_frame(initialRect), m_fieldLabelWidth(int(initialRect.width() * 0.25)),
      m_fieldValueWidth(int(initialRect.width() - m_fieldLabelWidth - 3))
{
    m_cardNameFont = fontWithSize(QGuiApplication::font(), 12);
    m_cardNameFont.setBold(true);
    m_fieldFont = fontWithSize(QGuiApplication::font(), 10);
}

void PrintView::addCard(CardObject& card)
{
    // Tested before isShortcut(), so a card of the picture type takes this path whatever the
    // second test would say.
    if (card.cardType() == kPictureCardType) {
        addPictureCard(card);
        return;
    }
    if (card.isShortcut()) {
        addShortcut(card);
        return;
    }
    addCardTitleRowWithName(card.name(), categoryNameOf(card), titleImageForCard(card));
    for (const auto& field : card.cardFaceFieldListIncludingEmptyFields(false)) {
        // This one field of this card type prints under a fixed label in place of its own name.
        const bool isNote = card.cardType() == kNoteCardType && field->fieldId() == kNoteFieldId;
        addFieldRowWithLabel(isNote ? tr("Note") : field->name(), field->stringValue());
    }
    for (const auto& field : card.detailFieldListIncludingEmptyFields(false))
        addFieldRowWithLabel(field->name(), field->stringValue());
    const QString notes = card.notes();
    if (!notes.isEmpty())
        addFieldRowWithLabel(tr("Notes"), notes);
    addEnclosingView();
}

void PrintView::addPictureCard(CardObject& card)
{
    addCardTitleRowWithName(card.name(), categoryNameOf(card), titleImageForCard(card));
    const QString embedded = card.embeddedPicturePath();
    const QString linked = card.linkedPicturePath();
    // The path is printed as text. An embedded picture takes precedence, and with neither path the
    // row is left out.
    if (!embedded.isEmpty())
        addFieldRowWithLabel(tr("Inserted Image:"), embedded);
    else if (!linked.isEmpty())
        addFieldRowWithLabel(tr("Linked Image:"), linked);
    const QString notes = card.notes();
    if (!notes.isEmpty())
        addFieldRowWithLabel(tr("Notes"), notes);
    addEnclosingView();
}

std::shared_ptr<CardObject> PrintView::sourceCardOf(CardObject& shortcut, WalletDatabaseFile& wallet)
{
    const uint64_t sourceId = shortcut.sourceCardId();
    if (sourceId == 0)
        return nullptr;
    // The cast gives null both for a missing parent and for a parent that is not a category, so
    // either ends in no source.
    auto* parent = dynamic_cast<CategoryObject*>(wallet.parentOfObjectWithID(sourceId));
    const std::shared_ptr<WalletObject> source = parent ? parent->childWithID(sourceId) : nullptr;
    return source && source->isCard() ? std::static_pointer_cast<CardObject>(source) : nullptr;
}

void PrintView::addShortcut(CardObject& card)
{
    const std::shared_ptr<CardObject> source = sourceCardOf(card, m_wallet);
    // The source card's icon under the shortcut overlay, as the tree shows it.
    addCardTitleRowWithName(card.name(), categoryNameOf(card), walletTreeRowPicture(card));
    // When the source cannot be found the name in the sentence is blank, and the shortcut still
    // prints.
    addShortcutText(tr("This is a shortcut to the %1 card.").arg(source ? source->name() : QString()));
    addEnclosingView();
}

void PrintView::addCardTitleRowWithName(const QString& name, const QString& categoryName, const QImage& image)
{
    // The gap goes between cards, so the first one starts at 0.
    if (m_bottomOfLastLine > 0)
        m_bottomOfLastLine += cardGap;
    m_topOfCurrentCard = m_bottomOfLastLine;
    const qreal bottom = m_bottomOfLastLine;
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
    const qreal imageHeight = imageSize.height() + 2;
    // Without a picture this is an item 0 wide with neither image nor text, which the drawing
    // passes over.
    m_items.append({QRectF(0, bottom, imageSize.width(), imageHeight), QString(), QFont(), image});
    const qreal nameWidth = m_frame.width() - imageSize.width() - 5;
    const qreal height = heightOfWrappedString(name, m_cardNameFont, nameWidth);
    // A name lower than the picture is centred beside it: a height of 15 next to an imageHeight of
    // 34 moves it down by 7.5. A taller name starts at the top of the row.
    const qreal y = height + 4 < imageHeight ? bottom + (imageHeight - (height + 4)) / 2 : bottom;
    addText(QRectF(imageSize.width() + 5, y, nameWidth, height), name, m_cardNameFont);
    advanceTo(bottom + std::max(height, imageHeight));
    addFieldRowWithLabel(QStringLiteral("Category:"), categoryName);
}

void PrintView::addFieldRowWithLabel(const QString& label, const QString& value)
{
    // An empty label stays empty, so that no lone colon is printed.
    const QString shownLabel = label.isEmpty() || label.endsWith(u':') ? label : label + u':';
    // The taller of the two cells sets the height of both, so the next row starts below the longer
    // text.
    const qreal height = heightOfFieldRow(shownLabel, value);
    const qreal bottom = m_bottomOfLastLine;
    addText(QRectF(0, bottom, m_fieldLabelWidth, height), shownLabel, m_fieldFont);
    addText(QRectF(m_fieldLabelWidth + 3, bottom, m_fieldValueWidth, height), value, m_fieldFont);
    advanceTo(bottom + height);
}

void PrintView::addShortcutText(const QString& text)
{
    const qreal height = heightOfWrappedString(text, m_fieldFont, m_frame.width());
    const qreal bottom = m_bottomOfLastLine;
    addText(QRectF(0, bottom, m_frame.width(), height), text, m_fieldFont);
    advanceTo(bottom + height);
}

void PrintView::addEnclosingView()
{
    // Relies on the top saved by the title row and on the cursor, so it must run after the card's
    // last row.
    m_cardAreas.append(
        QRectF(m_frame.x(), m_topOfCurrentCard, m_frame.width(), m_bottomOfLastLine - m_topOfCurrentCard));
}

qreal PrintView::heightOfWrappedString(const QString& text, const QFont& font, qreal maxWidth) const
{
    // Empty text still takes a line's height, which keeps a row with a blank value from
    // collapsing.
    if (text.isEmpty())
        return emptyStringHeight;
    return m_measurer.blockSize(text, font, maxWidth).height();
}

qreal PrintView::heightOfFieldRow(const QString& label, const QString& value) const
{
    return std::max(heightOfWrappedString(label, m_fieldFont, m_fieldLabelWidth),
                    heightOfWrappedString(value, m_fieldFont, m_fieldValueWidth));
}

QList<PrintView::PageRange> PrintView::pageRanges(qreal pageHeight) const
{
    QList<PageRange> pages;
    const qreal total = std::max<qreal>(m_frame.height(), m_bottomOfLastLine);
    if (pageHeight <= 0)
        return pages;
    // Each page starts where the one before ended, without gap or overlap. With a total of 1000, a
    // page height of 400 and no break moved, the pages are 0 to 400, 400 to 800 and 800 to 1000.
    for (qreal top = 0; top < total;) {
        qreal bottom = top + pageHeight;
        if (bottom < total)
            bottom = adjustedBreak(top, bottom, pageHeight);
        else
            bottom = total;
        pages.append({top, bottom});
        top = bottom;
    }
    return pages;
}

qreal PrintView::adjustedBreak(qreal top, qreal bottom, qreal pageHeight) const
{
    // For a page height of 400 the limit is 100: a card that starts at 330 and crosses 400 moves
    // the break to 330, while one that starts at 250 does not move it.
    const qreal limit = pageHeight * heightAdjustLimit();
    // The highest top of the rects the break cuts through, when it is near enough.
    auto moveAbove = [&](const QRectF& rect) {
        // A rect must start below the page's top to count, so no page comes out empty and the loop
        // in pageRanges ends. Later rects are tested against the break as already moved.
        if (rect.top() > top && rect.top() < bottom && rect.bottom() > bottom && bottom - rect.top() <= limit)
            bottom = rect.top();
    };
    for (const QRectF& area : m_cardAreas)
        moveAbove(area);
    // A long card may still be cut; never through a line of text.
    for (const Item& item : m_items)
        moveAbove(item.rect);
    return bottom;
}

QImage PrintView::titleImageForCard(CardObject& card) const
{
    if (card.isEmergencyResetCard()) {
        // A reset card whose picture is missing or unreadable falls through to the ordinary icon.
        const QImage picture = imageFromPicture(card.pictureObject());
        if (!picture.isNull())
            return picture;
    }
    return walletTreeRowPicture(card);
}

QString PrintView::categoryNameOf(CardObject& card) const
{
    // The card's own parent comes first; the wallet is asked only when that is null.
    WalletObject* parent = card.parent() ? card.parent() : m_wallet.parentOfObjectWithID(card.objectid());
    return parent ? parent->name() : QString();
}

void PrintView::addText(const QRectF& rect, const QString& text, const QFont& font)
{
    m_items.append({rect, text, font, QImage()});
}

void PrintView::advanceTo(qreal bottom)
{
    // The cursor is an int, so a bottom of 120.7 is stored as 120 and the next row starts there.
    m_bottomOfLastLine = int(bottom);
    resizeContainerViewToFitLastField();
}

void PrintView::resizeContainerViewToFitLastField()
{
    // The frame never shrinks, so its height stays at least that of the initial rect.
    if (m_bottomOfLastLine > m_frame.height())
        m_frame.setHeight(m_bottomOfLastLine);
}
