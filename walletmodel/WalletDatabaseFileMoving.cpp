#include "base/QtStrings.h"
#include "base/qt/UndoManager.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/Wallet.h"
#include "walletmodel/CardViewServices.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/DocumentServices.h"
#include "walletmodel/TreeControllerServices.h"
#include "walletmodel/TreeViewServices.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <array>

namespace {

constexpr uint64_t kEngineTopLevel = ~uint64_t(0);

} // namespace

uint32_t WalletDatabaseFile::moveInWallet(WalletObject& object, const WalletObject& oldParent,
                                          const WalletObject& newParent)
{
    uint32_t result = DBWallet::RESULT_OK;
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
        if (error) *error = WalletError::errorWithCode(code);
        return false;
    };
    if (!m_database) return fail(DBWallet::DBA_DATABASE_NOT_OPEN);
    if (!m_rootCategory) setCategories({});
    WalletObject* oldParentObject = parentOf(object);
    auto* oldParent = static_cast<CategoryObject*>(oldParentObject ? oldParentObject : m_rootCategory.get());
    if (newParent && newParent->isCard()) return fail(DBWallet::DBW_CATEGORY_NOT_PRESENT);
    auto* target = static_cast<CategoryObject*>(newParent ? newParent : m_rootCategory.get());

    DocumentServices* document = m_cardViewController ? m_cardViewController->document() : nullptr;
    const std::array<WalletObject*, 3> shown = {oldParent, target, &object};
    std::array<bool, 3> wasExpanded = {};
    if (document)
        for (size_t i = 0; i < shown.size(); ++i) wasExpanded[i] = document->itemIsExpanded(*shown[i]);

    if (const uint32_t result = moveInWallet(object, *oldParent, *target)) return fail(result);

    // Held here: between the removal and the insertion no list holds the object.
    const std::shared_ptr<WalletObject> moved = object.shared_from_this();
    const bool done = oldParent->removeChildObject(object) && target->addExistingChild(moved);
    setCategories(categories());
    if (!document) return done;

    if (TreeViewServices* treeView = document->treeView())
        for (size_t i = 0; i < shown.size(); ++i)
            if (wasExpanded[i] && !document->itemIsExpanded(*shown[i]))
                treeView->expandItem(document->nodeForItem(*shown[i]));

    TreeControllerServices& tree = document->treeController();
    const IndexPath movedPath = tree.indexPathOfObject(object);
    const IndexPath oldParentPath = oldParent == m_rootCategory.get() ? IndexPath() : tree.indexPathOfObject(*oldParent);
    UndoManager& undo = document->undoManager();
    undo.registerUndo(this, [this, movedPath, oldParentPath] { undoMoveChildAtPath(movedPath, oldParentPath); });
    undo.setActionName(QStringLiteral("Move %1 \"%2\"")
                           .arg(object.isCard() ? QStringLiteral("Card") : QStringLiteral("Category"), object.name()));
    document->selectWalletObject(object);
    return done;
}

void WalletDatabaseFile::undoMoveChildAtPath(const IndexPath& childPath, const IndexPath& parentPath)
{
    DocumentServices* document = m_cardViewController ? m_cardViewController->document() : nullptr;
    if (!document) return;
    TreeControllerServices& tree = document->treeController();
    const std::shared_ptr<WalletObject> child = tree.objectAtIndexPath(childPath);
    // The top level has no node of its own: an empty path.
    const std::shared_ptr<WalletObject> parent = parentPath.isEmpty() ? nullptr : tree.objectAtIndexPath(parentPath);
    if (!child) return;
    WalletError error;
    if (!moveExistingChild(*child, parent.get(), &error)) reportErrorToDelegate(error, this);
}
