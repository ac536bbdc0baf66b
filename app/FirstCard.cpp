/*
 * Searches a wallet's tree for the first card, using 0 as "not found" at each level.
 * firstCardInCategory chooses the start, a single category or the wallet's categories in turn, and
 * firstCardBelow descends from there. An identifier that matches nothing also gives 0.
 */
#include "app/FirstCard.h"

#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

namespace {

uint64_t firstCardBelow(WalletObject& category)
{
    WalletObjectList* children = category.children();
    if (!children)
        return 0;
    // Cards of this level get a full pass before the descent, so a card listed after a subcategory
    // still wins over that subcategory's cards.
    for (const auto& child : *children)
        if (child->isCard())
            return child->objectid();
    for (const auto& child : *children) {
        if (const uint64_t found = firstCardBelow(*child))
            return found;
    }
    return 0;
}

WalletObject* findCategory(const WalletDatabaseFile& wallet, uint64_t categoryId)
{
    if (auto category = wallet.categoryWithID(categoryId))
        return category.get();
    // Second way to find the object: look through the children of its parent.
    WalletObject* parent = wallet.parentOfObjectWithID(categoryId);
    if (!parent || !parent->children())
        return nullptr;
    for (const auto& child : *parent->children())
        if (child->objectid() == categoryId)
            return child.get();
    return nullptr;
}

} // namespace

uint64_t firstCardInCategory(const WalletDatabaseFile& wallet, uint64_t categoryId)
{
    if (categoryId == 0) {
        for (const auto& category : wallet.categories())
            if (const uint64_t found = firstCardBelow(*category))
                return found;
        return 0;
    }
    WalletObject* category = findCategory(wallet, categoryId);
    return category ? firstCardBelow(*category) : 0;
}
