/*
 * Walks a category's tree depth first and puts each card it does not skip to doesCardMatchString,
 * which tries the name before it asks the wallet for the fields and notes.
 */
#include "walletmodel/CardSearch.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

namespace {

bool holds(const QString& value, const QString& text)
{
    // An empty text is contained in every string, so it matches any value that is not null; the
    // null test keeps absent values out even then.
    return !value.isNull() && value.contains(text, Qt::CaseInsensitive);
}

void collect(CategoryObject& category, const QString& text, bool skipShortcuts, CardObjectList& found)
{
    for (const std::shared_ptr<WalletObject>& child : *category.children()) {
        if (!child->isCard()) {
            collect(static_cast<CategoryObject&>(*child), text, skipShortcuts, found);
            continue;
        }
        auto card = std::static_pointer_cast<CardObject>(child);
        if (skipShortcuts && card->isShortcut())
            continue;
        if (CardSearch::doesCardMatchString(*card, text))
            found.append(card);
    }
}

} // namespace

CardObjectList CardSearch::findCardsInWallet(WalletDatabaseFile& wallet, const QString& text, bool skipShortcuts)
{
    if (!wallet.rootCategory())
        return {};
    return findCardsMatchingString(*wallet.rootCategory(), text, skipShortcuts);
}

CardObjectList CardSearch::findCardsMatchingString(CategoryObject& category, const QString& text, bool skipShortcuts)
{
    CardObjectList found;
    collect(category, text, skipShortcuts, found);
    return found;
}

bool CardSearch::doesCardMatchString(CardObject& card, const QString& text)
{
    if (holds(card.name(), text))
        return true;
    WalletDatabaseFile* wallet = card.walletFile();
    // A card that belongs to no wallet is judged by its name alone.
    return wallet && wallet->cardFieldsOrNotesHold(card.objectid(), text);
}
