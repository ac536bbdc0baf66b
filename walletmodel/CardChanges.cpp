#include "walletmodel/CardChanges.h"

#include "base/qt/KeyValueObservable.h"

template <typename Send> void CardChanges::forEachChangedKey(Send send) const
{
    if (m_changeName)
        send("name");
    if (m_changeField)
        send("fieldList");
    if (m_changeNotes)
        send("notes");
    if (m_changeIcon)
        send("icon");
    send("allprops");
}

void CardChanges::sendWillChangeNotificationsForCard(KeyValueObservable& card) const
{
    forEachChangedKey([&card](const char* key) { card.willChangeValueForKey(key); });
}

void CardChanges::sendDidChangeNotifiationsForCard(KeyValueObservable& card) const
{
    forEachChangedKey([&card](const char* key) { card.didChangeValueForKey(key); });
}
