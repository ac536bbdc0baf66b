#include "base/qt/UndoManager.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardViewServices.h"
#include "walletmodel/DocumentServices.h"
#include "walletmodel/TreeControllerServices.h"
#include "walletmodel/TreeViewServices.h"

#include <QCoreApplication>

namespace {

QString actionName(const char* text) { return QCoreApplication::translate("CardObject", text); }

} // namespace

DocumentServices* CardObject::document() const
{
    return m_cardViewController ? m_cardViewController->document() : nullptr;
}

void CardObject::registerUndo(const QString& actionName, std::function<void(CardObject&)> twin)
{
    DocumentServices* doc = document();
    if (!doc || doc->isUndoRedoInProgress()) return;
    // The step finds its card by the path shown at the time of the change: the model objects may
    // have been rebuilt before it runs.
    CardViewServices* view = m_cardViewController;
    const IndexPath path = view->treeController().selectionIndexPath();
    UndoManager& undo = doc->undoManager();
    undo.registerUndo(this, [view, path, twin = std::move(twin)] {
        const auto card = std::dynamic_pointer_cast<CardObject>(view->treeController().objectAtIndexPath(path));
        if (card) twin(*card);
    });
    undo.setActionName(actionName);
}

void CardObject::selectInDocument()
{
    if (DocumentServices* doc = document()) doc->selectWalletObject(*this);
}

void CardObject::refreshView()
{
    if (m_cardViewController) m_cardViewController->refreshView();
}

void CardObject::setName(const QString& newName)
{
    const QString old = name();
    WalletObject::setName(newName);
    m_nameLoaded = true;
    if (updateName()) registerUndo(actionName("Rename Card"), [old](CardObject& card) { card.setName(old); });
    selectInDocument();
}

void CardObject::setNotes(const QString& newNotes)
{
    const QString old = notes();
    willChangeValueForKey("notes");
    m_notes = newNotes;
    didChangeValueForKey("notes");
    if (updateNotes()) registerUndo(actionName("Edit Notes"), [old](CardObject& card) { card.setNotes(old); });
    selectInDocument();
    refreshView();
}

void CardObject::setIcon(const std::optional<WalletIcon>& newIcon)
{
    const std::optional<WalletIcon> old = icon();
    willChangeValueForKey("icon");
    m_icon = newIcon;
    didChangeValueForKey("icon");
    if (updateIcon()) registerUndo(actionName("Change Icon"), [old](CardObject& card) { card.setIcon(old); });
    selectInDocument();
    DocumentServices* doc = document();
    if (TreeViewServices* tree = doc ? doc->treeView() : nullptr) {
        tree->setNeedsDisplayInRect(tree->rectOfRow(tree->selectedRow()));
        refreshView();
    }
}

void CardObject::changeProperties(const char* key, const QString& actionName, bool selectAndRefresh,
                                  const std::function<void(CardScalarProperties&)>& change,
                                  const std::function<void(CardObject&)> twin)
{
    CardScalarProperties* properties = getScalarProperties();
    if (!properties) return;
    willChangeValueForKey(key);
    change(*properties);
    didChangeValueForKey(key);
    if (updateScalarProperties()) registerUndo(actionName, twin);
    if (selectAndRefresh) {
        selectInDocument();
        refreshView();
    }
}

// One display switch: its key, the undo action's name and whether the setter selects the card
// and refreshes the view.
#define CARD_SWITCH_SETTER(setter, getter, key, action, selectAndRefresh)                                            \
    void CardObject::setter(bool on)                                                                                 \
    {                                                                                                                \
        const bool old = getter();                                                                                   \
        changeProperties(key, actionName(action), selectAndRefresh,                                                  \
                         [on](CardScalarProperties& properties) { properties.setter(on); },                         \
                         [old](CardObject& card) { card.setter(old); });                                             \
    }

CARD_SWITCH_SETTER(setHasBorder, hasBorder, "hasBorder", "Set Border", true)
CARD_SWITCH_SETTER(setHasIconShowing, hasIconShowing, "hasIconShowing", "Set Show Icon", true)
CARD_SWITCH_SETTER(setHasScrollBars, hasScrollBars, "hasScrollBars", "Use Scroll Bars", true)
CARD_SWITCH_SETTER(setUsesFlexView, usesFlexView, "usesFlexView", "Uses Flex View", true)
CARD_SWITCH_SETTER(setHasRoundCorners, hasRoundCorners, "hasRoundCorners", "Set Corners", true)
CARD_SWITCH_SETTER(setHasFillgateEnabled, hasFillgateEnabled, "hasFillgateEnabled", "Set Fillgate", true)
CARD_SWITCH_SETTER(setHasHiddenFieldShowing, hasHiddenFieldShowing, "hasHiddenFieldShowing", "Show Hidden Field", true)
CARD_SWITCH_SETTER(setDoesRememberHiddenFieldState, doesRememberHiddenFieldState, "doesRememberHiddenFieldState",
                   "Remember Hidden Field State", true)
CARD_SWITCH_SETTER(setHasEffectShowing, hasEffectShowing, "hasEffectShowing", "Show Effect", false)

#undef CARD_SWITCH_SETTER

void CardObject::setHasStandardAppearance(bool on)
{
    const bool old = hasStandardAppearance();
    changeProperties("hasStandardAppearance", actionName("Change Card Style"), false,
                     [on](CardScalarProperties& properties) { properties.setHasStandardAppearance(on); },
                     [old](CardObject& card) {
                         card.setHasStandardAppearance(old);
                         card.selectInDocument();
                         card.refreshView();
                     });
}

void CardObject::setPicturePosition(uint32_t position)
{
    const uint32_t old = picturePosition();
    changeProperties("picturePosition", actionName("Change Picture Position"), false,
                     [position](CardScalarProperties& properties) { properties.setBitmapPosition(position); },
                     [old](CardObject& card) {
                         card.setPicturePosition(old);
                         card.selectInDocument();
                         card.refreshView();
                     });
}

void CardObject::setDownScalingType(uint32_t type)
{
    const uint32_t old = downScalingType();
    changeProperties("downScalingType", actionName("Change Scaling"), false,
                     [type](CardScalarProperties& properties) { properties.setDownScalingType(type); },
                     [old](CardObject& card) {
                         card.setDownScalingType(old);
                         card.selectInDocument();
                         card.refreshView();
                     });
}

void CardObject::setHiddenFieldState(uint32_t state)
{
    if (state == 2) {
        setDoesRememberHiddenFieldState(true);
        return;
    }
    setHasHiddenFieldShowing(state == 1);
    setDoesRememberHiddenFieldState(false);
}

void CardObject::setCardColorScalar(uint64_t color)
{
    willChangeValueForKey("cardColorScalar");
    m_cardColorScalar = color;
    didChangeValueForKey("cardColorScalar");
    updateCardColorScalar();
}

void CardObject::setTextColorScalar(uint64_t color)
{
    willChangeValueForKey("textColorScalar");
    m_textColorScalar = color;
    didChangeValueForKey("textColorScalar");
    updateTextColorScalar();
}
