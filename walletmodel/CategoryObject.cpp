#include "walletmodel/CategoryObject.h"

#include "base/qt/UndoManager.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardViewServices.h"
#include "walletmodel/DocumentServices.h"
#include "walletmodel/TreeViewServices.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCoreApplication>

CategoryObject::CategoryObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet)
    : WalletObject(std::move(name), objectid, wallet)
{
}

CategoryObject::~CategoryObject()
{
    for (const auto& child : m_children)
        if (child->parent() == this)
            child->setParent(nullptr);
}

void CategoryObject::freeChildren()
{
    for (const auto& child : m_children)
        child->setParent(nullptr);
    m_children.clear();
}

void CategoryObject::setChildren(const WalletObjectList& children)
{
    willChangeValueForKey("children");
    freeChildren();
    m_children = children;
    for (const auto& child : m_children)
        child->setParent(this);
    didChangeValueForKey("children");
}

namespace {

DocumentServices* documentOf(WalletDatabaseFile* wallet)
{
    CardViewServices* view = wallet ? wallet->cardViewController() : nullptr;
    return view ? view->document() : nullptr;
}

// Registers an undo step on the category itself, unless the document is rebuilding objects.
void registerUndo(CategoryObject* category, const char* action, std::function<void()> step)
{
    DocumentServices* document = documentOf(category->walletFile());
    if (!document || document->isUndoRedoInProgress()) return;
    document->undoManager().registerUndo(category, std::move(step));
    document->undoManager().setActionName(QCoreApplication::translate("CategoryObject", action));
}

} // namespace

void CategoryObject::selectInDocument()
{
    if (DocumentServices* document = documentOf(walletFile())) document->selectWalletObject(*this);
}

void CategoryObject::setName(const QString& newName)
{
    const QString old = name();
    WalletObject::setName(newName);
    if (!walletFile()) return;
    WalletError error(DBWallet::RESULT_OK);
    if (!walletFile()->updateCategoryName(objectid(), newName, &error)) {
        reportErrorToDelegate(error, this);
        WalletObject::setName(old);
        return;
    }
    if (const auto self = std::static_pointer_cast<CategoryObject>(weak_from_this().lock()))
        registerUndo(this, "Rename Category", [self, old] { self->setName(old); });
    selectInDocument();
}

std::optional<WalletIcon> CategoryObject::icon()
{
    if (!m_icon && walletFile()) m_icon = walletFile()->getIconForCategory(objectid());
    return m_icon;
}

void CategoryObject::setIcon(const std::optional<WalletIcon>& newIcon)
{
    const std::optional<WalletIcon> old = icon();
    willChangeValueForKey("icon");
    m_icon = newIcon;
    didChangeValueForKey("icon");
    if (!walletFile()) return;
    WalletError error(DBWallet::RESULT_OK);
    if (!walletFile()->updateCategoryIcon(objectid(), newIcon.value_or(WalletIcon()), &error)) {
        reportErrorToDelegate(error, this);
        willChangeValueForKey("icon");
        m_icon = old;
        didChangeValueForKey("icon");
        return;
    }
    if (const auto self = std::static_pointer_cast<CategoryObject>(weak_from_this().lock()))
        registerUndo(this, "Change Icon", [self, old] { self->setIcon(old); });
    selectInDocument();
    DocumentServices* document = documentOf(walletFile());
    if (TreeViewServices* tree = document ? document->treeView() : nullptr)
        tree->setNeedsDisplayInRect(tree->rectOfRow(tree->selectedRow()));
}

std::optional<CardTemplate> CategoryObject::defaultTemplate()
{
    if (!m_defaultTemplate && walletFile()) m_defaultTemplate = walletFile()->getDefaultTemplateForCategory(objectid());
    return m_defaultTemplate;
}

void CategoryObject::setDefaultTemplate(const CardTemplate& cardTemplate)
{
    const std::optional<CardTemplate> old = defaultTemplate();
    willChangeValueForKey("defaultTemplate");
    m_defaultTemplate = cardTemplate;
    didChangeValueForKey("defaultTemplate");
    if (!walletFile()) return;
    WalletError error(DBWallet::RESULT_OK);
    if (walletFile()->updateCategoryDefaultTemplate(objectid(), cardTemplate, &error)) return;
    reportErrorToDelegate(error, this);
    willChangeValueForKey("defaultTemplate");
    m_defaultTemplate = old;
    didChangeValueForKey("defaultTemplate");
}

bool CategoryObject::isAncestorOf(const WalletObject& object) { return parentOf(object) != nullptr; }

WalletObject* CategoryObject::parentOf(const WalletObject& object) { return parentOfObjectWithID(object.objectid()); }

WalletObject* CategoryObject::parentOfObjectWithID(uint64_t objectid)
{
    for (const auto& child : m_children) {
        if (child->objectid() == objectid) return this;
        if (WalletObject* found = child->parentOfObjectWithID(objectid)) return found;
    }
    return nullptr;
}

std::shared_ptr<WalletObject> CategoryObject::childWithID(uint64_t objectid) const
{
    for (const auto& child : m_children)
        if (child->objectid() == objectid) return child;
    return nullptr;
}

uint32_t CategoryObject::categoryCount() const
{
    uint32_t count = 0;
    for (const auto& child : m_children)
        if (!child->isCard()) count += 1 + static_cast<const CategoryObject&>(*child).categoryCount();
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
    if (objectid() == 0 && walletFile()) return walletFile();
    return this;
}

const char* CategoryObject::childListKey() const { return objectid() == 0 ? "categories" : "children"; }

bool CategoryObject::addExistingChild(const std::shared_ptr<WalletObject>& child)
{
    m_children.append(child);
    child->setParent(this);
    sortWalletObjects(m_children);
    const std::vector<size_t> at{size_t(m_children.indexOf(child))};
    childListOwner()->willChange(KeyValueChangeKind::Insertion, at, childListKey());
    childListOwner()->didChange(KeyValueChangeKind::Insertion, at, childListKey());
    return true;
}

bool CategoryObject::removeChildObject(const WalletObject& child)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&child](const auto& candidate) { return candidate.get() == &child; });
    if (found == m_children.end()) return false;
    const std::vector<size_t> at{size_t(found - m_children.begin())};
    const std::shared_ptr<WalletObject> removed = *found; // kept alive until it is told
    childListOwner()->willChange(KeyValueChangeKind::Removal, at, childListKey());
    m_children.erase(found);
    removed->setParent(nullptr);
    childListOwner()->didChange(KeyValueChangeKind::Removal, at, childListKey());
    return true;
}

void CategoryObject::didRenameChild(WalletObject& child)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [&child](const auto& candidate) { return candidate->isEqual(child); });
    if (found == m_children.end()) return;
    const std::shared_ptr<WalletObject> moved = *found;
    const std::vector<size_t> from{size_t(found - m_children.begin())};
    KeyValueObservable* owner = childListOwner();
    owner->willChange(KeyValueChangeKind::Removal, from, childListKey());
    sortWalletObjects(m_children);
    const std::vector<size_t> to{size_t(m_children.indexOf(moved))};
    owner->willChange(KeyValueChangeKind::Insertion, to, childListKey());
    owner->didChange(KeyValueChangeKind::Insertion, to, childListKey());
    owner->didChange(KeyValueChangeKind::Removal, from, childListKey());
}

void CategoryObject::fixDateValues()
{
    for (const auto& child : m_children) child->fixDateValues();
}
