// The commands that change the wallet's tree: new categories, cards and shortcuts, delete,
// and the check of a name typed into the tree.
#include "app/NewCardController.h"
#include "app/NewCategoryController.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "appkit/Alert.h"
#include "cardui/CardColumn.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

namespace {

// The selected category, or the category of the selected card; 0 for none.
uint64_t enclosingCategoryId(WalletDatabaseFile& wallet, WalletObject* selected)
{
    if (!selected)
        return 0;
    if (!selected->isCard())
        return selected->objectid();
    // Shortcuts answer isCard() as well, so they too lead to the category they lie in. A card
    // without a parent gives 0.
    const CategoryObject* parent = wallet.parentCategoryOfObject(*selected);
    return parent ? parent->objectid() : 0;
}

} // namespace

// With nothing selected the id is 0, the value newTopLevelCategory() passes, so both commands then
// do the same.
void WalletDocument::newCategory()
{
    newCategoryController().promptForNewCategoryInCategory(
        enclosingCategoryId(m_walletFile, getSelectedWalletObject()));
}

void WalletDocument::newTopLevelCategory() { newCategoryController().promptForNewCategoryInCategory(0); }

void WalletDocument::newCard()
{
    // A card needs a category around it, so an id of 0 ends the command here, whereas
    // newCategory() goes ahead with 0.
    if (const uint64_t categoryId = enclosingCategoryId(m_walletFile, getSelectedWalletObject()))
        newCardController().promptForNewCardInCategory(categoryId);
}

// Made on first use and kept for later calls. The member is null until then, so callers go through
// this accessor.
NewCardController& WalletDocument::newCardController()
{
    if (!m_newCardController)
        m_newCardController = new NewCardController(*this);
    return *m_newCardController;
}

NewCategoryController& WalletDocument::newCategoryController()
{
    if (!m_newCategoryController)
        m_newCategoryController = new NewCategoryController(*this);
    return *m_newCategoryController;
}

// Puts the shortcut into the category of its source card. For a card named "Bank" the name
// proposed to the wallet is "Bank - Shortcut", and the name the wallet suggests in return is the
// one used.
void WalletDocument::createShortcut()
{
    WalletObject* selected = getSelectedWalletObject();
    // A shortcut is a card too, so it has to be ruled out by its own test; otherwise a shortcut to
    // a shortcut could be made.
    if (!selected || !selected->isCard() || m_walletFile.isShortcut(selected->objectid()))
        return;
    CategoryObject* parent = m_walletFile.parentCategoryOfObject(*selected);
    if (!parent)
        return;
    const QString name = m_walletFile.suggestedNameForCardInCategory(
        parent->objectid(), QStringLiteral("%1 - %2").arg(selected->name(), tr("Shortcut")));
    std::shared_ptr<CardObject> shortcut;
    WalletError error;
    if (!m_walletFile.addNewShortcutWithName(name, selected->objectid(), parent, &shortcut, &error)) {
        presentError(error);
        return;
    }
    selectIndexPath({0});
    if (selectWalletObject(shortcut.get()))
        openPropertiesView();
    // Reached only once the wallet has taken the shortcut, and also when the tree could not select
    // it, so the addition can be undone either way.
    registerUndoNewObject(*shortcut, QStringLiteral("New Shortcut \"%1\"").arg(name));
}

// Builds the question from the kind of object, asks, and deletes only on "Yes". What is needed
// after the question is copied out of the object beforehand.
void WalletDocument::deleteSelected()
{
    WalletObject* selected = getSelectedWalletObject();
    if (!selected)
        return;
    const QString name = selected->name();
    QString message;
    QString information;
    bool resetCard = false;
    // The order of the tests matters: a shortcut also passes isCard(), so it must be caught before
    // the last branch, which warns about losing a card and its shortcuts.
    if (!selected->isCard()) {
        message = tr("Are you sure you want to delete the category '%1'?").arg(name);
        information = tr("Deleting a category deletes the contents of the category as well, including cards, "
                         "shortcuts, and sub-categories.");
    } else if (m_walletFile.isShortcut(selected->objectid())) {
        message = tr("Are you sure you want to delete the shortcut '%1'?").arg(name);
        information = tr("Deleting a shortcut does not delete the source card.");
    } else {
        resetCard = static_cast<CardObject*>(selected)->isEmergencyResetCard();
        message = tr("Are you sure you want to delete the card '%1'?").arg(name);
        information = tr("Deleting a card deletes all shortcuts pointing to the card as well.");
        if (resetCard)
            information += tr("\n\nIf you delete this card you may no longer be able to reset your password if you "
                              "forget it.");
    }
    // From here on the object is known only by this id. The selected pointer may no longer be
    // valid once the alert returns, so it must not be used below.
    const uint64_t objectId = selected->objectid();
    if (Alert::showAlertWithTitle(message, information, tr("Yes"), tr("No")) != Alert::firstButtonReturn)
        return;
    // The alert ran an event loop: the object is looked up again.
    const std::shared_ptr<WalletObject> object = m_walletFile.isOpen() ? m_walletFile.objectWithID(objectId) : nullptr;
    if (!object || !deleteObject(*object, true, EditKind::Delete))
        return;
    if (!getSelectedWalletObject() && m_window)
        m_window->clearSelection();
    // resetCard was read before the alert, because the card can no longer be asked after its
    // deletion. A refused or failed deletion has already returned, so listeners hear of the change
    // only when the card is really gone.
    if (resetCard) {
        m_walletFile.setDontNotifyIfNoResetKey(false);
        emit emergencyResetKeyChanged();
    }
}

// deleteSelected() works on the selection, so the card is selected first. If the path cannot be
// selected, nothing is deleted, as the command would otherwise hit whatever was selected before.
void WalletDocument::deleteCardAtIndexPath(const IndexPath& path)
{
    const IndexPath noted = selectionIndexPath();
    if (!selectIndexPath(path))
        return;
    deleteSelected();
    if (path != noted && !noted.isEmpty())
        selectIndexPath(noted);
}

// True lets the typed name stand. An empty name is refused without a message, a name already in
// use with an alert.
bool WalletDocument::canEndRenaming(WalletObject& object, const QString& text)
{
    if (text.isEmpty())
        return false;
    // An unchanged name is accepted before the wallet is asked, since the category lookup below is
    // not told which category is being renamed.
    if (text == object.name())
        return true;
    QString suggestion;
    if (object.isCard()) {
        const CategoryObject* parent = m_walletFile.parentCategoryOfObject(object);
        suggestion =
            m_walletFile.suggestedNameForCardInCategory(parent ? parent->objectid() : 0, text, object.objectid());
    } else {
        suggestion = m_walletFile.suggestedNameForCategoryWithRoot(text);
    }
    // The wallet hands back the text itself when the name is free. The suggestion serves only for
    // this comparison and is never put in place of what was typed.
    if (suggestion == text)
        return true;
    Alert::showAlertWithTitle(tr("Name Already Used"),
                              tr("The name you've entered is already being used. Please enter a different name."),
                              tr("OK"), QString());
    return false;
}

void WalletDocument::openPropertiesView()
{
    emit propertiesViewRequested();
    // The call toggles, so it would hide a view that is already showing. The test comes after the
    // signal because a slot may have opened the view by then.
    if (m_window && !m_window->cardColumn().isPropertiesViewShowing())
        m_window->cardColumn().togglePropertiesView();
}
