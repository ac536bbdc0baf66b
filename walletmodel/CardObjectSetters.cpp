/*
 * Implements the setters behind user edits, most of them on one pattern. A setter reads the old
 * value, changes the cache between a will-change and a did-change notice, and calls the matching
 * writer. If the writer succeeds, it registers an undo step that calls the same setter with the
 * old value, so running the step registers the opposite step in turn. The display settings share
 * this path through changeProperties, while the two colour setters stop after the write.
 */
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/UndoKeptText.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCoreApplication>

namespace {

QString actionName(const char* text) { return QCoreApplication::translate("CardObject", text); }

} // namespace

void CardObject::registerUndo(const QString& actionName, std::function<void(CardObject&)> twin)
{
    // The step finds its card by identifier: the model objects may have been rebuilt, and the
    // selection moved, before it runs.
    if (!walletFile())
        return;
    // The callback receives a general WalletObject, so isCard must be checked before the cast. The
    // step captures no pointer to this card, which may be gone by the time it runs.
    walletFile()->registerUndo(objectid(), actionName, [twin = std::move(twin)](WalletObject& object) {
        if (object.isCard())
            twin(static_cast<CardObject&>(object));
    });
}

void CardObject::setName(const QString& newName)
{
    // The old name has to be read first, because a purged name is fetched from the wallet at this
    // point. Marking the name as loaded then keeps a later read from fetching the stored name over
    // the new one.
    const QString old = name();
    m_nameLoaded = true;
    WalletObject::setName(newName);
    if (updateName())
        registerUndo(actionName("Rename Card"), [old](CardObject& card) { card.setName(old); });
    // The card is selected even when the write failed and no undo step exists.
    selectInDocument();
}

void CardObject::setNotes(const QString& newNotes)
{
    // Taken before the purge, which wipes the cached characters unless a reader shares them.
    const QString old = notes();
    willChangeValueForKey(CardKeys::Notes);
    purgeNotes();
    m_notes = newNotes;
    didChangeValueForKey(CardKeys::Notes);
    if (updateNotes())
        registerUndo(actionName("Edit Notes"),
                     [old = UndoKeptText(old)](CardObject& card) { card.setNotes(old.text()); });
    selectInDocument();
}

void CardObject::setIcon(const std::optional<WalletIcon>& newIcon)
{
    // Held by value, so the undo step does not depend on the cache that is replaced next.
    const std::optional<WalletIcon> old = icon();
    willChangeValueForKey(CardKeys::Icon);
    m_icon = newIcon;
    didChangeValueForKey(CardKeys::Icon);
    if (updateIcon())
        registerUndo(actionName("Change Icon"), [old](CardObject& card) { card.setIcon(old); });
    selectInDocument();
}

void CardObject::changeProperties(const char* key, const QString& actionName, bool select,
                                  const std::function<void(CardScalarProperties&)>& change,
                                  const std::function<void(CardObject&)> twin)
{
    // The pointer leads to the card's cached properties, so the change below edits the cache in
    // place and updateScalarProperties then writes from it. When the properties cannot be read,
    // the setter ends without a notice, a write or an undo step.
    CardScalarProperties* properties = getScalarProperties();
    if (!properties)
        return;
    willChangeValueForKey(key);
    change(*properties);
    didChangeValueForKey(key);
    if (updateScalarProperties())
        registerUndo(actionName, twin);
    if (select)
        selectInDocument();
}

// One display switch: its key, the undo action's name and whether the setter selects the card.
#define CARD_SWITCH_SETTER(setter, getter, key, action, select)                                                        \
    void CardObject::setter(bool on)                                                                                   \
    {                                                                                                                  \
        const bool old = getter();                                                                                     \
        changeProperties(                                                                                              \
            key, actionName(action), select, [on](CardScalarProperties& properties) { properties.setter(on); },        \
            [old](CardObject& card) { card.setter(old); });                                                            \
    }

// Each line needs a setter of the same name in CardObject and in CardScalarProperties, since the
// expansion calls both. Example: setHasBorder(true) on a card without a border keeps old as false,
// turns the cached switch on, writes it, and registers a step that calls setHasBorder(false).
CARD_SWITCH_SETTER(setHasBorder, hasBorder, CardKeys::HasBorder, "Set Border", true)
CARD_SWITCH_SETTER(setHasIconShowing, hasIconShowing, CardKeys::HasIconShowing, "Set Show Icon", true)
CARD_SWITCH_SETTER(setHasScrollBars, hasScrollBars, CardKeys::HasScrollBars, "Use Scroll Bars", true)
CARD_SWITCH_SETTER(setUsesFlexView, usesFlexView, CardKeys::UsesFlexView, "Uses Flex View", true)
CARD_SWITCH_SETTER(setHasRoundCorners, hasRoundCorners, CardKeys::HasRoundCorners, "Set Corners", true)
CARD_SWITCH_SETTER(setHasFillgateEnabled, hasFillgateEnabled, CardKeys::HasFillgateEnabled, "Set Fillgate", true)
CARD_SWITCH_SETTER(setHasHiddenFieldShowing, hasHiddenFieldShowing, CardKeys::HasHiddenFieldShowing,
                   "Show Hidden Field", true)
CARD_SWITCH_SETTER(setDoesRememberHiddenFieldState, doesRememberHiddenFieldState,
                   CardKeys::DoesRememberHiddenFieldState, "Remember Hidden Field State", true)
CARD_SWITCH_SETTER(setHasEffectShowing, hasEffectShowing, CardKeys::HasEffectShowing, "Show Effect", false)

#undef CARD_SWITCH_SETTER

void CardObject::setHasStandardAppearance(bool on)
{
    // Changing the style leaves the selection alone, but undoing it selects the card. The switch
    // macro has no way to express that, so this setter is written out, as are the two below.
    const bool old = hasStandardAppearance();
    changeProperties(
        CardKeys::HasStandardAppearance, actionName("Change Card Style"), false,
        [on](CardScalarProperties& properties) { properties.setHasStandardAppearance(on); },
        [old](CardObject& card) {
            card.setHasStandardAppearance(old);
            card.selectInDocument();
        });
}

void CardObject::setPicturePosition(uint32_t position)
{
    // The properties class calls this value the bitmap position; the number is passed on as it is.
    const uint32_t old = picturePosition();
    changeProperties(
        CardKeys::PicturePosition, actionName("Change Picture Position"), false,
        [position](CardScalarProperties& properties) { properties.setBitmapPosition(position); },
        [old](CardObject& card) {
            card.setPicturePosition(old);
            card.selectInDocument();
        });
}

void CardObject::setDownScalingType(uint32_t type)
{
    // A type above 2 leaves both scaling switches as they were, though the notices and the write
    // still take place.
    const uint32_t old = downScalingType();
    changeProperties(
        CardKeys::DownScalingType, actionName("Change Scaling"), false,
        [type](CardScalarProperties& properties) { properties.setDownScalingType(type); },
        [old](CardObject& card) {
            card.setDownScalingType(old);
            card.selectInDocument();
        });
}

void CardObject::setHiddenFieldState(uint32_t state)
{
    // State 2 sets only the remember switch and keeps the showing switch as it is. State 1 turns
    // showing on, and 0 or a number above 2 turns it off; both then clear the remember switch.
    // That makes two separate writes, each with its own undo step.
    if (state == 2) {
        setDoesRememberHiddenFieldState(true);
        return;
    }
    setHasHiddenFieldShowing(state == 1);
    setDoesRememberHiddenFieldState(false);
}

void CardObject::setCardColorScalar(uint64_t color)
{
    willChangeValueForKey(CardKeys::CardColorScalar);
    // The value kNotLoaded, with all 64 bits set, marks an empty cache and so cannot serve as a
    // colour here. The same holds for the text colour below.
    m_cardColorScalar = color;
    didChangeValueForKey(CardKeys::CardColorScalar);
    updateCardColorScalar();
}

void CardObject::setTextColorScalar(uint64_t color)
{
    willChangeValueForKey(CardKeys::TextColorScalar);
    m_textColorScalar = color;
    didChangeValueForKey(CardKeys::TextColorScalar);
    updateTextColorScalar();
}
