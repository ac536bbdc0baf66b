/*
 * Announces a card's changed keys to its observers through one shared walk, once before the write
 * and once after. Both calls name the same keys as long as the flags are left alone in between.
 */
#include "walletmodel/CardChanges.h"

#include "base/qt/KeyValueObservable.h"
#include "walletmodel/ModelKeys.h"

template <typename Send>
void CardChanges::forEachChangedKey(Send send) const
{
    if (m_changeName)
        send(CardKeys::Name);
    if (m_changeField)
        send(CardKeys::FieldList);
    if (m_changeNotes)
        send(CardKeys::Notes);
    if (m_changeIcon)
        send(CardKeys::Icon);
    // Sent without a flag, so edits such as a colour or the picture, which have no key in this
    // walk, still reach observers.
    send(CardKeys::AllProps);
}

void CardChanges::sendWillChangeNotificationsForCard(KeyValueObservable& card) const
{
    forEachChangedKey([&card](const char* key) { card.willChangeValueForKey(key); });
}

void CardChanges::sendDidChangeNotificationsForCard(KeyValueObservable& card) const
{
    forEachChangedKey([&card](const char* key) { card.didChangeValueForKey(key); });
}
