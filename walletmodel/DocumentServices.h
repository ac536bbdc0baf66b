#pragma once
#include "walletmodel/WalletErrorDelegate.h"

#include <QModelIndex>

class TreeControllerServices;
class TreeViewServices;
class UndoManager;
class WalletObject;

// What the wallet model uses of the wallet document that shows it. The document is also the
// facade's error delegate.
class DocumentServices : public WalletErrorDelegate {
public:
    virtual TreeControllerServices& treeController() = 0;
    // The outline view of the category tree; none when the window shows none.
    virtual TreeViewServices* treeView() = 0;
    // The outline view's row item whose represented object equals the object, scanning the rows
    // in order; invalid when no row shows the object or the view has no rows.
    virtual QModelIndex nodeForItem(const WalletObject& object) = 0;
    virtual bool itemIsExpanded(const WalletObject& object) = 0;
    // Selects the object unless it is selected already; false only when the object has no place
    // in the tree.
    virtual bool selectWalletObject(const WalletObject& object) = 0;
    // True while the document performs an undo or redo; model setters then register no undo step.
    virtual bool isUndoRedoInProgress() = 0;
    // The document's undo manager, to which the facade and the model setters add their steps.
    virtual UndoManager& undoManager() = 0;
};
