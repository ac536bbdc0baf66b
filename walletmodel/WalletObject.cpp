/*
 * Holds what cards and categories share: name, parent, icon choice and the way to the wallet.
 * Setters wrap each change in will and did announcements so observers can follow it. Errors and
 * selection go through m_wallet, and without a wallet they are dropped.
 */
#include "walletmodel/WalletObject.h"

#include "base/NoCaseCompare.h"
#include "walletmodel/IconListProvider.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <algorithm>

WalletObject::WalletObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet)
    : m_name(std::move(name)), m_objectid(objectid), m_wallet(wallet)
{}

QString WalletObject::name() { return m_name; }

void WalletObject::setName(const QString& name)
{
    willChangeValueForKey(WalletObjectKeys::Name);
    m_name = name;
    didChangeValueForKey(WalletObjectKeys::Name);
    // Announced apart from the name's change: the parent's list moves the child to its new row.
    if (m_parent)
        m_parent->didRenameChild(*this);
}

void WalletObject::setParent(WalletObject* parent)
{
    willChangeValueForKey(WalletObjectKeys::Parent);
    m_parent = parent;
    didChangeValueForKey(WalletObjectKeys::Parent);
}

// Defaults for an object without children or a changeable icon: changes are ignored, and lookups
// find nothing.
void WalletObject::setIcon(const std::optional<WalletIcon>&) {}
void WalletObject::didRenameChild(WalletObject&) {}
bool WalletObject::isAncestorOf(const WalletObject&) { return false; }
WalletObject* WalletObject::parentOf(const WalletObject&) { return nullptr; }
WalletObject* WalletObject::parentOfObjectWithID(uint64_t) { return nullptr; }
bool WalletObject::addExistingChild(const std::shared_ptr<WalletObject>&) { return false; }
bool WalletObject::removeChildObject(const WalletObject&) { return false; }

int WalletObject::iconIndex(IconListProvider& icons)
{
    const std::optional<WalletIcon> own = icon();
    if (!own)
        return -1;
    const QList<WalletIcon>& list = icons.walletIconList();
    // The first match wins. The object's own icon must be on the left, as isEqual is not
    // symmetric.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (own->isEqual(list[i]))
            return static_cast<int>(i);
    return -1;
}

void WalletObject::setIconIndex(IconListProvider& icons, int index)
{
    // An index outside the list, such as the -1 from iconIndex, leaves the icon as it is.
    const QList<WalletIcon>& list = icons.walletIconList();
    if (index >= 0 && index < list.size())
        setIcon(list[index]);
}

std::set<int> WalletObject::iconIndexSet(IconListProvider& icons)
{
    const int index = iconIndex(icons);
    return index < 0 ? std::set<int>() : std::set<int>{index};
}

void WalletObject::setIconIndexSet(IconListProvider& icons, const std::set<int>& indexes)
{
    // Only the smallest index counts, since the set is ordered; an empty set does not clear the
    // icon.
    if (!indexes.empty())
        setIconIndex(icons, *indexes.begin());
}

void WalletObject::reportErrorToDelegate(const ErrorObject& error, const void* sender) const
{
    if (m_wallet)
        m_wallet->reportErrorToDelegate(error, sender);
}

std::set<std::string> WalletObject::keyPathsForValuesAffectingValueForKey(const std::string& key) const
{
    // The name shown in the tree goes with the icon.
    if (key == WalletObjectKeys::Name)
        return {WalletObjectKeys::Icon};
    return {};
}

bool WalletObject::announcesKey(const std::string& key) const { return keyIsIn(WalletObjectKeys::All, key); }

ModelHost* WalletObject::modelHost() const { return m_wallet ? m_wallet->modelHost() : nullptr; }

void WalletObject::selectInDocument() const
{
    if (ModelHost* host = modelHost())
        host->selectObject(m_objectid);
}

// Puts categories before cards and orders each group by name, ignoring case. Equal names keep
// their earlier order because the sort is stable.
void WalletObject::sortWalletObjects(WalletObjectList& objects)
{
    std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) {
        if (a->isCard() != b->isCard())
            return !a->isCard();
        // The local copies keep the buffers behind utf16() alive during the comparison.
        const QString nameA = a->name();
        const QString nameB = b->name();
        return compareUtf16NoCase(reinterpret_cast<const char16_t*>(nameA.utf16()),
                                  reinterpret_cast<const char16_t*>(nameB.utf16())) < 0;
    });
}
