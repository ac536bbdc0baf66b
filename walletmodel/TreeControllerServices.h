#pragma once
#include "walletmodel/IndexPath.h"

#include <memory>

class WalletObject;

// The document's tree controller of categories and cards, as the model objects use it.
class TreeControllerServices {
public:
    virtual ~TreeControllerServices() = default;
    // The model object of the node at the path; none when no node is there.
    virtual std::shared_ptr<WalletObject> objectAtIndexPath(const IndexPath& path) = 0;
    // The path of the object's node; empty when the tree does not hold it.
    virtual IndexPath indexPathOfObject(const WalletObject& object) = 0;
    virtual IndexPath selectionIndexPath() = 0;
    virtual void setSelectionIndexPath(const IndexPath& path) = 0;
};
