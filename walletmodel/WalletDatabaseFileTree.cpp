/*
 * Builds the tree of category and card objects from the database and answers lookups in it. One
 * pass over the cards sorts them by parent category; loadChildren and addCategoryObjects then call
 * each other down the category tree, taking each category's cards from that listing.
 * loadCategories installs the result under m_rootCategory, a nameless category with identifier 0
 * that the lookups need and that callers see as no parent at all. Methods returning lists of
 * children build new objects and leave the installed tree alone.
 */
#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <QCoreApplication>
#include <QHash>

namespace {

constexpr size_t kCardNameSize = 256;
// A stored 27 reads as 28 until the encrypted part says otherwise.
constexpr uint32_t kContactLensType = 28;

} // namespace

// The cards of a wallet by their category, gathered in one listing.
struct ListedWalletCards {
    struct Card {
        QString name;
        uint32_t type;
        uint64_t id;
    };
    QHash<uint64_t, QList<Card>> byCategory;
};

namespace {

// Gathers the name, type and identifier of every card, or of the cards of one category.
class CardGatherer : public DBWallet::DDCardRecLister {
public:
    // An empty onlyCategory gathers the cards of all categories.
    CardGatherer(DBWallet::WalletDatabase& wallet, std::optional<uint64_t> onlyCategory)
        : m_wallet(wallet), m_onlyCategory(onlyCategory)
    {}

    uint32_t listCard(uint32_t, DBWallet::DDCardRec& card) override
    {
        const uint64_t parent = card.LongLongFieldValue(DBWallet::DDCardRec::PARENT_ID);
        // Leaving out a card of another category is no failure, so the result is still RESULT_OK.
        if (m_onlyCategory && parent != *m_onlyCategory)
            return DBWallet::RESULT_OK;
        // Zero-filled, so a name that is not written reads as empty.
        wchar_t name[kCardNameSize] = {};
        card.GetCharField(DBWallet::DDCardRec::NAME, name, kCardNameSize);
        cards.byCategory[parent].append(ListedWalletCards::Card{wideToQString(name), cardType(card),
                                                                card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID)});
        return DBWallet::RESULT_OK;
    }

    ListedWalletCards cards;

private:
    // Answers the type from the readable part of the record where that is enough, and decrypts
    // only for type 28. A record without a type counts as kDefaultCardType.
    uint32_t cardType(const DBWallet::DDCardRec& card)
    {
        uint32_t type = kDefaultCardType;
        if (!card.GetCardType(type))
            return kDefaultCardType;
        if (type != kContactLensType)
            return type;
        // Whether a stored 27 reads as 27 or 28 is kept in the encrypted part.
        DBWallet::DDCardRec decrypted;
        // Works on a duplicate, so the listed record itself is not decrypted. If copying or
        // decrypting fails, type keeps its 28; if the decrypted record has no type, the default is
        // used.
        if (decrypted.DupRecord(card.GetRecord()) == DBWallet::RESULT_OK &&
            decrypted.Decrypt(m_wallet) == DBWallet::RESULT_OK && !decrypted.GetCardType(type))
            type = kDefaultCardType;
        return type;
    }

    DBWallet::WalletDatabase& m_wallet;
    std::optional<uint64_t> m_onlyCategory;
};

} // namespace

// The cards are handed over whatever the result, so callers must check the code before relying on
// them.
uint32_t WalletDatabaseFile::listCards(std::optional<uint64_t> onlyCategory, ListedWalletCards& cards)
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    CardGatherer gatherer(*m_database, onlyCategory);
    const uint32_t result = m_database->forEachCard(gatherer, false);
    cards = std::move(gatherer.cards);
    return result;
}

bool WalletDatabaseFile::loadCategories(WalletError* error)
{
    ListedWalletCards cards;
    uint32_t result = listCards(std::nullopt, cards);
    std::optional<WalletObjectList> categories;
    // Identifier 0 asks for the top level. The installed tree is replaced only after everything
    // has loaded, so a failure leaves the old one in place.
    if (result == DBWallet::RESULT_OK)
        categories = loadChildren(0, cards, result);
    if (!categories) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return false;
    }
    setCategories(*categories);
    return true;
}

std::optional<WalletObjectList> WalletDatabaseFile::loadChildrenOfCategory(uint64_t categoryId, WalletError* error)
{
    ListedWalletCards cards;
    // The cards of the whole wallet are gathered, because the categories nested below this one
    // need theirs too.
    uint32_t result = listCards(std::nullopt, cards);
    std::optional<WalletObjectList> children;
    if (result == DBWallet::RESULT_OK)
        children = loadChildren(categoryId, cards, result);
    if (!children && error)
        *error = WalletError::errorWithCode(result);
    return children;
}

// Returns the sorted children of one category with their subtrees complete, or nothing, with the
// reason in result. The same listing is passed down through every level, so the cards are not read
// again for each category.
std::optional<WalletObjectList> WalletDatabaseFile::loadChildren(uint64_t categoryId, const ListedWalletCards& cards,
                                                                 uint32_t& result)
{
    result = m_database ? m_database->loadCategories() : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result != DBWallet::RESULT_OK)
        return std::nullopt;
    WalletObjectList children;
    result = addCategoryObjects(children, categoryId, cards);
    if (result != DBWallet::RESULT_OK)
        return std::nullopt;
    // The top level holds categories only; a card whose parent is 0 does not appear in the tree.
    if (categoryId != 0)
        addCardObjects(children, cards, categoryId);
    WalletObject::sortWalletObjects(children);
    return children;
}

// Appends an object for each direct subcategory, with its own children already loaded. A failure
// further down stops the loop, and the objects appended before it stay in the list; loadChildren
// drops its list in that case.
uint32_t WalletDatabaseFile::addCategoryObjects(WalletObjectList& list, uint64_t categoryId,
                                                const ListedWalletCards& cards)
{
    const DBWallet::CategoryList* categories = nullptr;
    if (categoryId == 0) {
        categories = m_database->getCategoryTree();
    } else {
        DBWallet::Category* category = nullptr;
        const uint32_t result = m_database->getCategory(categoryId, category);
        if (result != DBWallet::RESULT_OK)
            return result;
        categories = &category->getChildList();
    }
    if (!categories)
        return DBWallet::DBW_CATEGORIES_NOT_OPEN;
    for (const DBWallet::Category* category : *categories) {
        auto object =
            std::make_shared<CategoryObject>(QString::fromStdWString(category->getName()), category->getId(), this);
        uint32_t result = DBWallet::RESULT_OK;
        const std::optional<WalletObjectList> children = loadChildren(category->getId(), cards, result);
        if (!children)
            return result;
        object->setChildren(*children);
        list.append(object);
    }
    return DBWallet::RESULT_OK;
}

void WalletDatabaseFile::addCardObjects(WalletObjectList& list, const ListedWalletCards& cards, uint64_t categoryId)
{
    for (const auto& card : cards.byCategory.value(categoryId))
        list.append(std::make_shared<CardObject>(card.name, card.type, card.id, this));
}

// Appends to the caller's list without sorting it, though the children inside each new category
// are sorted. When this returns false, the list may already hold some of the categories.
bool WalletDatabaseFile::addCategoriesToChildList(WalletObjectList& list, uint64_t categoryId, WalletError* error)
{
    ListedWalletCards cards;
    uint32_t result = listCards(std::nullopt, cards);
    if (result == DBWallet::RESULT_OK)
        result = m_database->loadCategories();
    if (result == DBWallet::RESULT_OK)
        result = addCategoryObjects(list, categoryId, cards);
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}

bool WalletDatabaseFile::addCardsToChildList(WalletObjectList& list, uint64_t categoryId, WalletError* error)
{
    ListedWalletCards cards;
    // Only this category's cards are gathered, since no subcategories are built here.
    const uint32_t result = listCards(categoryId, cards);
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return false;
    }
    addCardObjects(list, cards, categoryId);
    return true;
}

WalletObjectList WalletDatabaseFile::categories() const
{
    return m_rootCategory ? *m_rootCategory->children() : WalletObjectList();
}

void WalletDatabaseFile::setCategories(const WalletObjectList& categories)
{
    // The root is made once and kept; later calls only exchange its children.
    if (!m_rootCategory)
        m_rootCategory = std::make_shared<CategoryObject>(QString(""), 0, this);
    // The host's two calls enclose the whole change, with the key's announcements inside them, so
    // the host hears of the rebuild before any child is exchanged.
    if (m_host)
        m_host->treeWillRebuild();
    willChangeValueForKey(WalletFileKeys::Categories);
    m_rootCategory->setChildren(categories);
    didChangeValueForKey(WalletFileKeys::Categories);
    if (m_host)
        m_host->treeDidRebuild();
}

// Prefers the top-level category whose name equals the translated "My Cards", and otherwise takes
// the first one. The casts rely on the top level holding no cards, as loadChildren ensures for
// identifier 0.
std::shared_ptr<CategoryObject> WalletDatabaseFile::defaultCategory() const
{
    const WalletObjectList top = categories();
    if (top.isEmpty())
        return nullptr;
    const QString myCards = QCoreApplication::translate("WalletDatabaseFile", "My Cards");
    for (const auto& category : top)
        if (category->name() == myCards)
            return std::static_pointer_cast<CategoryObject>(category);
    return std::static_pointer_cast<CategoryObject>(top.first());
}

std::shared_ptr<CategoryObject> WalletDatabaseFile::categoryWithID(uint64_t categoryId) const
{
    if (!m_rootCategory)
        return nullptr;
    const std::shared_ptr<WalletObject> child = m_rootCategory->childWithID(categoryId);
    // A card's identifier gives null, which also keeps the cast to CategoryObject correct.
    return child && !child->isCard() ? std::static_pointer_cast<CategoryObject>(child) : nullptr;
}

std::shared_ptr<WalletObject> WalletDatabaseFile::objectWithID(uint64_t objectId) const
{
    if (!m_rootCategory)
        return nullptr;
    // Uses the root's own lookup, not parentOfObjectWithID below, which hides the root and would
    // make top-level objects impossible to find.
    auto* parent = static_cast<CategoryObject*>(m_rootCategory->parentOfObjectWithID(objectId));
    return parent ? parent->childWithID(objectId) : nullptr;
}

WalletObject* WalletDatabaseFile::parentOf(const WalletObject& object) const
{
    return parentOfObjectWithID(object.objectid());
}

// Null means either that the object is at the top level or that it is not in the tree.
WalletObject* WalletDatabaseFile::parentOfObjectWithID(uint64_t objectId) const
{
    if (!m_rootCategory)
        return nullptr;
    WalletObject* parent = m_rootCategory->parentOfObjectWithID(objectId);
    return parent == m_rootCategory.get() ? nullptr : parent;
}

namespace {

// Searches depth first, testing a child before its descendants, and stops at the first match.
// index is the row within the direct parent. On false, index and parent are left untouched.
bool findPosition(const std::function<bool(const WalletObject&)>& matches, CategoryObject& category, bool atTop,
                  int& index, CategoryObject*& parent)
{
    const WalletObjectList& children = *category.children();
    for (int i = 0; i < children.size(); ++i) {
        if (matches(*children[i])) {
            index = i;
            // A match directly under the root reports a null parent; nested calls pass false for
            // atTop, so deeper matches report their real category.
            parent = atTop ? nullptr : &category;
            return true;
        }
        if (!children[i]->isCard() &&
            findPosition(matches, static_cast<CategoryObject&>(*children[i]), false, index, parent))
            return true;
    }
    return false;
}

} // namespace

bool WalletDatabaseFile::findPositionOfObject(const WalletObject& object, CategoryObject* category, int& index,
                                              CategoryObject*& parent) const
{
    // Without a category the search covers the whole tree. Starting from a given category, its
    // direct children report that category as their parent.
    CategoryObject* start = category ? category : m_rootCategory.get();
    if (!start)
        return false;
    return findPosition([&object](const WalletObject& child) { return child.isEqual(object); }, *start,
                        start == m_rootCategory.get(), index, parent);
}

bool WalletDatabaseFile::findPositionOfObjectId(uint64_t objectId, CategoryObject* category, int& index,
                                                CategoryObject*& parent) const
{
    CategoryObject* start = category ? category : m_rootCategory.get();
    if (!start)
        return false;
    return findPosition([objectId](const WalletObject& child) { return child.objectid() == objectId; }, *start,
                        start == m_rootCategory.get(), index, parent);
}

CategoryObject* WalletDatabaseFile::parentCategoryOfObject(const WalletObject& object) const
{
    int index = 0;
    CategoryObject* parent = nullptr;
    return findPositionOfObject(object, nullptr, index, parent) ? parent : nullptr;
}

// Builds the path from the top down by first asking for the parent's path. For the third child of
// the first child of the second category, the calls find rows 2, 0 and 1, and the path becomes 1,
// 0, 2. An object that is not found gives an empty path.
IndexPath WalletDatabaseFile::indexPathOfObject(const WalletObject& object) const
{
    int index = 0;
    CategoryObject* parent = nullptr;
    if (!findPositionOfObject(object, nullptr, index, parent))
        return {};
    IndexPath path = parent ? indexPathOfObject(*parent) : IndexPath();
    // An empty path for an existing parent means the parent was not found; appending the row would
    // pass it off as a top-level position.
    if (parent && path.isEmpty())
        return {};
    path.append(index);
    return path;
}

uint32_t WalletDatabaseFile::categoryCount() const { return m_rootCategory ? m_rootCategory->categoryCount() : 0; }

uint32_t WalletDatabaseFile::cardCount() const { return m_rootCategory ? m_rootCategory->cardCount() : 0; }
