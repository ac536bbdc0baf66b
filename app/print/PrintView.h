#pragma once
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class CardObject;
class TextMeasurer;
class WalletDatabaseFile;

// The cards of a print laid out one after the other as rows of text and pictures on one tall
// page whose y grows downwards; the printing cuts it into pages (pageRanges) and puts the wallet's
// name and the page number at the foot of each. Sizes are points.
class PrintView {
public:
    struct Item {
        QRectF rect;
        QString text; // a text item when the image is null
        QFont font;
        QImage image;
    };
    // A piece of the tall page: [top, bottom).
    struct PageRange {
        qreal top;
        qreal bottom;
    };
    static constexpr int cardGap = 17;
    static constexpr int emptyStringHeight = 17;
    // How far up a page break may move, as a share of the page height, not to cut a card or a row.
    static constexpr qreal heightAdjustLimit() { return 0.25; }

    PrintView(const QRectF& initialRect, WalletDatabaseFile& wallet, const TextMeasurer& measurer);

    void setWalletName(const QString& name) { m_walletName = name; }
    const QString& walletName() const { return m_walletName; }

    // By kind: a picture card, a shortcut, any other card.
    void addCard(CardObject& card);
    void addPictureCard(CardObject& card);
    void addShortcut(CardObject& card);
    void addCardTitleRowWithName(const QString& name, const QString& categoryName, const QImage& image);
    // A colon is added to a label that lacks one.
    void addFieldRowWithLabel(const QString& label, const QString& value);
    void addShortcutText(const QString& text);
    // The enclosing area of the card being added.
    void addEnclosingView();

    // The card a shortcut points at, found through its parent; none when it cannot be found.
    static std::shared_ptr<CardObject> sourceCardOf(CardObject& shortcut, WalletDatabaseFile& wallet);

    qreal heightOfWrappedString(const QString& text, const QFont& font, qreal maxWidth) const;
    qreal heightOfFieldRow(const QString& label, const QString& value) const;

    const QRectF& frame() const { return m_frame; }
    int bottomOfLastLine() const { return m_bottomOfLastLine; }
    int fieldLabelWidth() const { return m_fieldLabelWidth; }
    int fieldValueWidth() const { return m_fieldValueWidth; }
    const QFont& cardNameFont() const { return m_cardNameFont; }
    const QFont& fieldFont() const { return m_fieldFont; }
    const QList<Item>& items() const { return m_items; }
    // One per card, in print order.
    const QList<QRectF>& cardAreas() const { return m_cardAreas; }

    // The tall page cut into pages of that height; a break that would cut through a card (else
    // a row) moves up to its top when that is at most heightAdjustLimit of the page above it.
    QList<PageRange> pageRanges(qreal pageHeight) const;

private:
    // The image a card's title row shows: the reset card's picture when it has one, else the
    // small picture of its icon.
    QImage titleImageForCard(CardObject& card) const;
    QString categoryNameOf(CardObject& card) const;
    void addText(const QRectF& rect, const QString& text, const QFont& font);
    void advanceTo(qreal bottom);
    // Grows the frame to hold the last row.
    void resizeContainerViewToFitLastField();
    qreal adjustedBreak(qreal top, qreal bottom, qreal pageHeight) const;

    WalletDatabaseFile& m_wallet;
    const TextMeasurer& m_measurer;
    QRectF m_frame;
    int m_bottomOfLastLine = 0;
    int m_topOfCurrentCard = 0;
    int m_fieldLabelWidth;
    int m_fieldValueWidth;
    QFont m_cardNameFont;
    QFont m_fieldFont;
    QString m_walletName;
    QList<Item> m_items;
    QList<QRectF> m_cardAreas;
};
