#pragma once
#include "walletmodel/WalletErrorDelegate.h"

#include <cstdint>

class UndoManager;

// What the wallet model asks of the application that shows it, in the model's own terms: objects
// are named by their identifier, and nothing here knows of a view. The wallet document implements
// it and sets itself on the facade; it is also the facade's error delegate. The host closes the
// facade (or sets another host) before it goes, so the facade can take its undo steps back.
class ModelHost : public WalletErrorDelegate {
public:
    // The document's undo manager, to which the facade and the model objects add their steps.
    virtual UndoManager& undoManager() = 0;
    // True while the document rebuilds objects from an undo or redo of its own; the model's
    // setters then register no undo step.
    virtual bool isUndoRedoInProgress() = 0;
    // The user's attention goes to the changed object: select it (unless it is selected already).
    virtual void selectObject(uint64_t objectId) = 0;
    // Around a change of the tree's shape (a move, a reload): the document keeps what the user
    // sees of the tree (expanded categories, the selection) across it.
    virtual void treeWillRebuild() = 0;
    virtual void treeDidRebuild() = 0;
};
