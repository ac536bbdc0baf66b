#pragma once
#include "app/print/PrintView.h"
#include "walletmodel/CardSearch.h"

#include <QMarginsF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>

class WalletDocument;

// The paper of a print, in points, and the scaling factor the print settings ask for.
struct PrintInfo {
    QSizeF paperSize;
    QMarginsF margins;
    double scalingFactor = 1;
};

// Which cards of a wallet document print, and in which order: the selection (a card, a
// shortcut's source card, or a category's own cards with shortcuts replaced by their sources) or
// the whole wallet (each category's own cards, then its subcategories depth first; shortcuts as
// such). One per document.
class PrintController {
public:
    explicit PrintController(WalletDocument& document);

    bool isPrintingSelection() const { return m_isPrintingSelection; }
    void setIsPrintingSelection(bool selection) { m_isPrintingSelection = selection; }

    // (0, 0, width, height) of the paper inside its margins, divided by the scaling factor; a
    // factor of 0 or less counts as 1.
    static QRectF getPageRectFromPrintInfo(const PrintInfo& info);
    // The filled view; none after telling the user why ("Please select a card or category to
    // print.", "There are no cards to print.").
    std::unique_ptr<PrintView> createPrintViewForInitialRect(const QRectF& rect);
    // The view of that card alone.
    std::unique_ptr<PrintView> createPrintViewForCard(CardObject& card, const QRectF& rect);
    // Appends the category's cards (none: every top-level category in turn).
    void addCardsInCategory(std::optional<uint64_t> categoryId, bool addDescendants,
                            bool replaceShortcutWithSourceCard);
    const CardObjectList& cardsToPrint() const { return m_cardsToPrint; }

    // Text is measured with Qt's font metrics unless a test gives fixed metrics.
    void setTextMeasurer(const TextMeasurer* measurer) { m_measurer = measurer; }

private:
    std::unique_ptr<PrintView> makeView(const QRectF& rect) const;

    WalletDocument& m_ownerDocument;
    bool m_isPrintingSelection = false;
    CardObjectList m_cardsToPrint;
    const TextMeasurer* m_measurer = nullptr;
};
