/*
 * Moves a card or category to another parent, first in the database and then in the object tree,
 * and registers an undo step that goes back through the same function. A null parent stands for
 * the top level, whose place in the tree is taken by m_rootCategory.
 */
#include "base/QtStrings.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/WalletDatabaseFile.h"

namespace {

constexpr uint64_t kEngineTopLevel = ~uint64_t(0);

} // namespace

uint32_t WalletDatabaseFile::moveInWallet(WalletObject& object, const WalletObject& oldParent,
                                          const WalletObject& newParent)
{
    uint32_t result = DBWallet::RESULT_OK;
    // A card is found by its old parent and name, not by its id, so the object's name must match
    // the stored one. A move to the top level passes 0 for a card but all ones for a category.
    if (object.isCard())
        result = m_database->moveCard(oldParent.objectid(), wideCString(object.name()).c_str(), newParent.objectid());
    else
        // The engine moves the category node with its subtree, refuses a place inside itself and
        // names the top level all ones.
        result = m_database->moveCategory(object.objectid(),
                                          newParent.objectid() == 0 ? kEngineTopLevel : newParent.objectid());
    return commitOrRollBack(result);
}

bool WalletDatabaseFile::moveExistingChild(WalletObject& object, WalletObject* newParent, WalletError* error)
{
    const auto fail = [error](uint32_t code) {
        if (error)
            *error = WalletError::errorWithCode(code);
        return false;
    };
    if (!m_database)
        return fail(DBWallet::DBA_DATABASE_NOT_OPEN);
    // The root must exist, as it stands in below for a null parent on either side.
    if (!m_rootCategory)
        setCategories({});
    WalletObject* oldParentObject = parentOf(object);
    auto* oldParent = static_cast<CategoryObject*>(oldParentObject ? oldParentObject : m_rootCategory.get());
    // Refusing a card as parent also makes the cast to CategoryObject below valid.
    if (newParent && newParent->isCard())
        return fail(DBWallet::DBW_CATEGORY_NOT_PRESENT);
    auto* target = static_cast<CategoryObject*>(newParent ? newParent : m_rootCategory.get());

    // RESULT_OK is zero, so any other value is a failure, and the tree is then left as it was.
    if (const uint32_t result = moveInWallet(object, *oldParent, *target))
        return fail(result);

    // The document keeps what the user sees of the tree (expanded rows) across the move.
    if (m_host)
        m_host->treeWillRebuild();
    // The database move is already done, so this value tells only whether the tree followed.
    const bool done = oldParent->moveChildObject(object, *target);
    if (m_host)
        m_host->treeDidRebuild();

    // The step keeps ids, not pointers, because the objects may be gone by then. Moving card 7
    // from category 3 to 9 registers undoMoveChild(7, 3).
    const uint64_t movedId = object.objectid();
    const uint64_t oldParentId = oldParent->objectid();
    registerUndo(QStringLiteral("Move %1 \"%2\"")
                     .arg(object.isCard() ? QStringLiteral("Card") : QStringLiteral("Category"), object.name()),
                 [movedId, oldParentId](WalletDatabaseFile& wallet) { wallet.undoMoveChild(movedId, oldParentId); });
    if (m_host)
        m_host->selectObject(movedId);
    return done;
}

void WalletDatabaseFile::undoMoveChild(uint64_t childId, uint64_t parentId)
{
    const std::shared_ptr<WalletObject> child = objectWithID(childId);
    // The top level has no object of its own: identifier 0.
    const std::shared_ptr<WalletObject> parent = parentId == 0 ? nullptr : objectWithID(parentId);
    // If the child or its old parent no longer exists, the undo does nothing. A null parent is
    // valid only for id 0.
    if (!child || (parentId != 0 && !parent))
        return;
    WalletError error;
    if (!moveExistingChild(*child, parent.get(), &error))
        reportErrorToDelegate(error, this);
}
