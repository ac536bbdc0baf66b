/*
 * Keeps a category's children, name, icon and default template, and tells observers and the wallet
 * of changes. The setters change the value in memory first, then write it to the wallet, and put
 * the old value back when the write fails; without a wallet only the memory changes. The icon and
 * the default template are read on first use. Adding, removing and moving children touches memory
 * alone: the rows are worked out first, then the change is announced, made and announced again.
 */
#include "walletmodel/CategoryObject.h"

#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCoreApplication>

CategoryObject::CategoryObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet)
    : WalletObject(std::move(name), objectid, wallet)
{}

CategoryObject::~CategoryObject()
{
    // Children are shared and may outlive this category, so their pointer to it is cleared; a
    // child that already has another parent keeps it.
    for (const auto& child : m_children)
        if (child->parent() == this)
            child->setParent(nullptr);
}

// Announces nothing itself; setChildren calls it between its two announcements.
void CategoryObject::freeChildren()
{
    for (const auto& child : m_children)
        child->setParent(nullptr);
    m_children.clear();
}

void CategoryObject::setChildren(const WalletObjectList& children)
{
    willChangeValueForKey(CategoryKeys::Children);
    freeChildren();
    // The list is taken in the order given; nothing is sorted here.
    m_children = children;
    for (const auto& child : m_children)
        child->setParent(this);
    didChangeValueForKey(CategoryKeys::Children);
}

// The step captures no pointer to this category: the object is found by its identifier when the
// step runs. The caller must have checked that there is a wallet file.
void CategoryObject::registerUndo(const char* action, std::function<void(CategoryObject&)> step)
{
    walletFile()->registerUndo(objectid(), QCoreApplication::translate("CategoryObject", action),
                               [step = std::move(step)](WalletObject& object) {
                                   // The cast below is valid only for a category, so a card is
                                   // passed over.
                                   if (!object.isCard())
                                       step(static_cast<CategoryObject&>(object));
                               });
}

void CategoryObject::setName(const QString& newName)
{
    const QString old = name();
    WalletObject::setName(newName);
    if (!walletFile())
        return;
    WalletError error(DBWallet::RESULT_OK);
    if (!walletFile()->updateCategoryName(objectid(), newName, &error)) {
        reportErrorToDelegate(error, this);
        WalletObject::setName(old);
        return;
    }
    // Undoing calls setName again, which writes the old name and registers the opposite step in
    // turn.
    registerUndo("Rename Category", [old](CategoryObject& category) { category.setName(old); });
    selectInDocument();
}

bool CategoryObject::announcesKey(const std::string& key) const { return keyIsIn(CategoryKeys::All, key); }

std::optional<WalletIcon> CategoryObject::icon()
{
    // As long as m_icon is empty, the wallet is asked again on each call.
    if (!m_icon && walletFile())
        m_icon = walletFile()->getIconForCategory(objectid());
    return m_icon;
}

void CategoryObject::setIcon(const std::optional<WalletIcon>& newIcon)
{
    // Read through icon() and not from m_icon, so that a value not yet loaded is fetched before it
    // is overwritten; both the restore and the undo step need it.
    const std::optional<WalletIcon> old = icon();
    willChangeValueForKey(CategoryKeys::Icon);
    m_icon = newIcon;
    didChangeValueForKey(CategoryKeys::Icon);
    if (!walletFile())
        return;
    WalletError error(DBWallet::RESULT_OK);
    // The absence of an icon is written as a default-constructed WalletIcon.
    if (!walletFile()->updateCategoryIcon(objectid(), newIcon.value_or(WalletIcon()), &error)) {
        reportErrorToDelegate(error, this);
        willChangeValueForKey(CategoryKeys::Icon);
        m_icon = old;
        didChangeValueForKey(CategoryKeys::Icon);
        return;
    }
    registerUndo("Change Icon", [old](CategoryObject& category) { category.setIcon(old); });
    selectInDocument();
}

std::optional<CardTemplate> CategoryObject::defaultTemplate()
{
    if (!m_defaultTemplate && walletFile())
        m_defaultTemplate = walletFile()->getDefaultTemplateForCategory(objectid());
    return m_defaultTemplate;
}

void CategoryObject::setDefaultTemplate(const CardTemplate& cardTemplate)
{
    const std::optional<CardTemplate> old = defaultTemplate();
    willChangeValueForKey(CategoryKeys::DefaultTemplate);
    m_defaultTemplate = cardTemplate;
    didChangeValueForKey(CategoryKeys::DefaultTemplate);
    if (!walletFile())
        return;
    WalletError error(DBWallet::RESULT_OK);
    // Unlike a new name or icon, a new default template registers no undo step.
    if (walletFile()->updateCategoryDefaultTemplate(objectid(), cardTemplate, &error))
        return;
    reportErrorToDelegate(error, this);
    willChangeValueForKey(CategoryKeys::DefaultTemplate);
    m_defaultTemplate = old;
    didChangeValueForKey(CategoryKeys::DefaultTemplate);
}

bool CategoryObject::isAncestorOf(const WalletObject& object) { return parentOf(object) != nullptr; }

WalletObject* CategoryObject::parentOf(const WalletObject& object) { return parentOfObjectWithID(object.objectid()); }

WalletObject* CategoryObject::parentOfObjectWithID(uint64_t objectid)
{
    // The whole branch under a child is searched before its next sibling. Children are compared by
    // identifier, so the object asked about need not be the same instance.
    for (const auto& child : m_children) {
        if (child->objectid() == objectid)
            return this;
        if (WalletObject* found = child->parentOfObjectWithID(objectid))
            return found;
    }
    return nullptr;
}

std::shared_ptr<WalletObject> CategoryObject::childWithID(uint64_t objectid) const
{
    for (const auto& child : m_children)
        if (child->objectid() == objectid)
            return child;
    return nullptr;
}

uint32_t CategoryObject::categoryCount() const
{
    // Two subcategories, one of them holding a third, give (1 + 1) + (1 + 0) = 3; the category
    // itself is not counted.
    uint32_t count = 0;
    for (const auto& child : m_children)
        if (!child->isCard())
            count += 1 + static_cast<const CategoryObject&>(*child).categoryCount();
    return count;
}

uint32_t CategoryObject::cardCount() const
{
    uint32_t count = 0;
    for (const auto& child : m_children)
        count += child->isCard() ? 1 : static_cast<const CategoryObject&>(*child).cardCount();
    return count;
}

QString CategoryObject::suggestedNameForNewCardWithRoot(const QString& root)
{
    return walletFile() ? walletFile()->suggestedNameForCardInCategory(objectid(), root) : root;
}

KeyValueObservable* CategoryObject::childListOwner()
{
    if (objectid() == 0 && walletFile())
        return walletFile();
    return this;
}

const char* CategoryObject::childListKey() const
{
    return objectid() == 0 ? WalletFileKeys::Categories : CategoryKeys::Children;
}

// The row is found by comparing pointers, so another child of the same name is not mistaken for
// this one.
qsizetype CategoryObject::sortedRowOf(const std::shared_ptr<WalletObject>& child, WalletObjectList& children)
{
    sortWalletObjects(children);
    return children.indexOf(child);
}

bool CategoryObject::addExistingChild(const std::shared_ptr<WalletObject>& child)
{
    // Sorted on a copy, because the row must be announced while m_children is still unchanged.
    WalletObjectList sorted = m_children;
    sorted.append(child);
    const std::vector<size_t> at{size_t(sortedRowOf(child, sorted))};
    childListOwner()->willChange(KeyValueChangeKind::Insertion, at, childListKey());
    m_children = std::move(sorted);
    child->setParent(this);
    childListOwner()->didChange(KeyValueChangeKind::Insertion, at, childListKey());
    return true;
}

bool CategoryObject::removeChildObject(const WalletObject& child)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&child](const auto& candidate) { return candidate.get() == &child; });
    if (found == m_children.end())
        return false;
    const std::vector<size_t> at{size_t(found - m_children.begin())};
    const std::shared_ptr<WalletObject> removed = *found; // kept alive until it is told
    childListOwner()->willChange(KeyValueChangeKind::Removal, at, childListKey());
    m_children.erase(found);
    removed->setParent(nullptr);
    childListOwner()->didChange(KeyValueChangeKind::Removal, at, childListKey());
    return true;
}

bool CategoryObject::moveChildObject(const WalletObject& child, CategoryObject& newParent)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&child](const auto& candidate) { return candidate.get() == &child; });
    if (found == m_children.end())
        return false;
    const std::shared_ptr<WalletObject> moved = *found;
    const qsizetype fromRow = found - m_children.begin();
    WalletObjectList source = m_children;
    source.removeAt(fromRow);
    // The target starts without the child even within one category, so toRow is its row after the
    // removal. With cards A, B, C and A renamed to D, fromRow is 0, the list sorts to B, C, D and
    // toRow is 2.
    WalletObjectList target = &newParent == this ? source : newParent.m_children;
    target.append(moved);
    const KeyValueMove move{objectid(), size_t(fromRow), newParent.objectid(), size_t(sortedRowOf(moved, target))};
    // A child that stays in its row changes nothing and is not announced; the answer is still
    // true.
    if (&newParent == this && move.toRow == move.fromRow)
        return true;

    KeyValueObservable* owner = childListOwner();
    owner->willMove(move, childListKey());
    if (&newParent == this) {
        m_children = std::move(target);
    } else {
        m_children = std::move(source);
        newParent.m_children = std::move(target);
        moved->setParent(&newParent);
    }
    owner->didMove(move, childListKey());
    return true;
}

void CategoryObject::didRenameChild(WalletObject& child)
{
    // Found by isEqual, after which the list's own instance is passed on, since moveChildObject
    // looks for identity.
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&child](const auto& candidate) { return candidate->isEqual(child); });
    if (found != m_children.end())
        moveChildObject(**found, *this);
}

void CategoryObject::fixDateValues()
{
    for (const auto& child : m_children)
        child->fixDateValues();
}
