/*
 * Chooses the cards of a print job and fills a PrintView with them. createPrintViewForInitialRect
 * makes an empty view, collects cards into m_cardsToPrint according to the selection flag, then
 * adds them to the view in that order. addCardsInCategory does the collecting for categories and
 * calls itself for subcategories. The list stays readable after the call, while a print of one
 * given card bypasses it.
 */
#include "app/print/PrintController.h"

#include "app/WalletDocument.h"
#include "appkit/Alert.h"
#include "appkit/widgets/TextMeasurer.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <QFileInfo>

PrintController::PrintController(WalletDocument& document) : m_ownerDocument(document) {}

QRectF PrintController::getPageRectFromPrintInfo(const PrintInfo& info)
{
    // A factor of 0 would make the page endless, a negative one turn it inside out.
    const double scale = info.scalingFactor > 0 ? info.scalingFactor : 1.0;
    // Paper of 595 by 842 with margins of 36 all round and a factor of 2 gives 261.5 by 385.
    const double width = info.paperSize.width() - info.margins.left() - info.margins.right();
    const double height = info.paperSize.height() - info.margins.top() - info.margins.bottom();
    return QRectF(0, 0, width / scale, height / scale);
}

std::unique_ptr<PrintView> PrintController::makeView(const QRectF& rect) const
{
    // The view keeps references to the wallet and the measurer, so a measurer set by the caller
    // must outlive it.
    auto view =
        std::make_unique<PrintView>(rect, m_ownerDocument.walletFile(), m_measurer ? *m_measurer : TextMeasurer::qt());
    view->setWalletName(QFileInfo(m_ownerDocument.fileURL().path()).fileName());
    return view;
}

std::unique_ptr<PrintView> PrintController::createPrintViewForInitialRect(const QRectF& rect)
{
    auto view = makeView(rect);
    // addCardsInCategory only appends, so without this a second print would repeat the cards of
    // the first.
    m_cardsToPrint.clear();
    if (m_isPrintingSelection) {
        WalletObject* selected = m_ownerDocument.getSelectedWalletObject();
        if (!selected) {
            Alert::showAlertWithTitle(QObject::tr("Please select a card or category to print."), QString(),
                                      QObject::tr("OK"), QString());
            return nullptr;
        }
        // A category gives its own cards without those of its subcategories. A shortcut whose
        // source cannot be found adds nothing, and the job then ends at the empty-list message
        // below.
        if (!selected->isCard()) {
            addCardsInCategory(selected->objectid(), false, true);
        } else if (auto card = std::static_pointer_cast<CardObject>(selected->shared_from_this());
                   !card->isShortcut()) {
            m_cardsToPrint.append(card);
        } else if (auto source = PrintView::sourceCardOf(*card, m_ownerDocument.walletFile())) {
            m_cardsToPrint.append(source);
        }
    } else {
        addCardsInCategory(std::nullopt, true, false);
    }
    if (m_cardsToPrint.isEmpty()) {
        Alert::showAlertWithTitle(QObject::tr("There are no cards to print."), QString(), QObject::tr("OK"), QString());
        return nullptr;
    }
    for (const auto& card : std::as_const(m_cardsToPrint))
        view->addCard(*card);
    return view;
}

std::unique_ptr<PrintView> PrintController::createPrintViewForCard(CardObject& card, const QRectF& rect)
{
    auto view = makeView(rect);
    // The card goes in as it is: a shortcut prints its shortcut text, not its source.
    view->addCard(card);
    return view;
}

void PrintController::addCardsInCategory(std::optional<uint64_t> categoryId, bool addDescendants,
                                         bool replaceShortcutWithSourceCard)
{
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    if (!categoryId) {
        for (const auto& category : wallet.categories())
            addCardsInCategory(category->objectid(), addDescendants, replaceShortcutWithSourceCard);
        return;
    }
    // objectWithID is the second lookup when categoryWithID finds nothing; an id unknown to both
    // adds no cards.
    std::shared_ptr<WalletObject> category = wallet.categoryWithID(*categoryId);
    if (!category)
        category = wallet.objectWithID(*categoryId);
    if (!category || !category->children())
        return;
    const WalletObjectList children = *category->children();
    for (const auto& child : children) {
        if (!child->isCard())
            continue;
        auto card = std::static_pointer_cast<CardObject>(child);
        if (replaceShortcutWithSourceCard && card->isShortcut()) {
            card = PrintView::sourceCardOf(*card, m_ownerDocument.walletFile());
            if (!card)
                continue;
        }
        m_cardsToPrint.append(card);
    }
    if (!addDescendants)
        return;
    // A second pass over the children, so that a category's own cards all come before those of its
    // subcategories.
    for (const auto& child : children)
        if (!child->isCard())
            addCardsInCategory(child->objectid(), addDescendants, replaceShortcutWithSourceCard);
}
