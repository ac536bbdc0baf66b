#pragma once
#include <QList>
#include <QString>

#include <memory>

class CardObject;
class CategoryObject;
class WalletDatabaseFile;

using CardObjectList = QList<std::shared_ptr<CardObject>>;

// The wallet window's card search: the cards that hold a text in their name, a field's value or
// their notes, in the tree's depth-first order. The test ignores letter case and folds nothing
// else (accents and widths count).
class CardSearch {
public:
    static CardObjectList findCardsInWallet(WalletDatabaseFile& wallet, const QString& text, bool skipShortcuts);
    // The category's children in their order, a subcategory's matches at its place.
    static CardObjectList findCardsMatchingString(CategoryObject& category, const QString& text, bool skipShortcuts);
    // The name first, then every field's value (hidden ones too), then the notes; the fields and
    // notes are read from the wallet without being kept.
    static bool doesCardMatchString(CardObject& card, const QString& text);
};
