/*
 * Adds and deletes cards, shortcuts and categories, and keeps the tree of wallet objects in step
 * with the database. A change goes to the database first and through commitOrRollBack; the tree is
 * touched only after that succeeds, so a failure leaves it as it was. New cards and shortcuts
 * share one path: parentForNewCard checks the place, a DDCardRec is filled in, and addCardRecord
 * stores it and hangs a CardObject in the tree. Deletion collects the shortcuts the database
 * removed and then takes them out of the tree together with the object itself. The suggestedName
 * methods only look for a name to offer.
 */
#include "base/NoCaseCompare.h"
#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/TemplateStaticList.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <QCoreApplication>

namespace {

using DBWallet::DDCardRec;

// All 64 bits set: a caller passes this to addNewCategoryWithName to have an id made, while
// another value is used as the id itself.
constexpr uint64_t kNewId = ~uint64_t(0);
// Counted in characters, with the closing zero included, so a name has room for 255.
constexpr size_t kSuggestedNameSize = 256;

} // namespace

// Adds a category under parent, or at the top level when parent is null. The name is looked up
// without regard to the parent, so a name used elsewhere in the wallet is refused too.
bool WalletDatabaseFile::addNewCategoryWithName(const QString& name, uint64_t objectId, CategoryObject* parent,
                                                std::shared_ptr<CategoryObject>* newObject, WalletError* error)
{
    const auto fail = [this, error](uint32_t code) {
        if (error)
            *error = changeError(code);
        return false;
    };
    if (!m_database)
        return fail(DBWallet::DBA_DATABASE_NOT_OPEN);
    const std::wstring wideName = wideCString(name);
    DBWallet::Category* existing = nullptr;
    if (m_database->findCategory(wideName.c_str(), existing) == DBWallet::RESULT_OK && existing)
        return fail(DBWallet::DBW_CATEGORY_ALREADY_EXISTS);

    DBWallet::Category category;
    category.setName(wideName.c_str());
    category.setId(objectId == kNewId ? DBWallet::newUniqueId() : objectId);
    category.setIconNumber(int16_t(kDefaultCategoryIconNumber));
    category.setDefaultCardType(int16_t(kDefaultCardType));

    uint32_t result = DBWallet::RESULT_OK;
    if (parent) {
        // A nested category is not added through addCategory: it is hung on the stored parent, and
        // flushCategories then writes the changed categories.
        DBWallet::Category* stored = nullptr;
        result = m_database->getCategory(parent->objectid(), stored);
        if (result == DBWallet::RESULT_OK) {
            // The parent is given a heap copy because the local category ends with this method.
            // The pointer is handed over and not freed here.
            stored->addChild(new DBWallet::Category(category));
            result = m_database->flushCategories();
        }
    } else {
        result = m_database->addCategory(category);
    }
    // Takes the outcome of the step above and gives back the one to go by, so a failed step and a
    // failed commit share the single test below.
    result = commitOrRollBack(result);
    if (result != DBWallet::RESULT_OK)
        return fail(result);

    // The id comes from the category and not from objectId, which may have been kNewId.
    auto object = std::make_shared<CategoryObject>(name, category.getId(), this);
    // A top-level category is hung on m_rootCategory, which the next line dereferences. If there
    // is none yet, setCategories with an empty list has to set it up first.
    if (!parent && !m_rootCategory)
        setCategories({});
    (parent ? parent : m_rootCategory.get())->addExistingChild(object);
    if (newObject)
        *newObject = object;
    return true;
}

// Stores a finished record and adds its object to the tree. The database must be open, which the
// callers have established through parentForNewCard, and parent must be the object of the category
// the record was created in.
bool WalletDatabaseFile::addCardRecord(DDCardRec& record, const QString& notes, CategoryObject& parent,
                                       std::shared_ptr<CardObject>* newObject, WalletError* error)
{
    uint32_t type = kDefaultCardType;
    // Set again after a failed read, so that nothing GetCardType may have left in the variable is
    // used.
    if (!record.GetCardType(type))
        type = kDefaultCardType;
    wchar_t name[kSuggestedNameSize] = {};
    // The name is taken back from the record, so plain cards, copies of templates and shortcuts
    // need no separate handling here.
    record.GetCharField(DDCardRec::NAME, name, kSuggestedNameSize);
    const uint32_t result = commitOrRollBack(m_database->addCard(record, true));
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = changeError(result);
        return false;
    }
    // A card asked for under an id the wallet holds already was given a new one.
    const uint64_t cardId = record.LongLongFieldValue(DDCardRec::CARD_ID);
    auto card = std::make_shared<CardObject>(QString::fromWCharArray(name), type, cardId, this);
    // Null and empty differ: an ordinary card passes a null string and gets no cached notes, while
    // an empty string that is not null would be cached.
    if (!notes.isNull())
        card->cacheNotes(notes);
    parent.addExistingChild(card);
    if (newObject)
        *newObject = card;
    return true;
}

namespace {

// The parent of a new card: a category, else 45.
CategoryObject* cardParent(WalletObject* parent)
{
    // A null parent and a card both give null, which parentForNewCard turns into
    // DBW_CATEGORY_NOT_PRESENT. The isCard test has to come before the static_cast, which checks
    // nothing at run time.
    return parent && !parent->isCard() ? static_cast<CategoryObject*>(parent) : nullptr;
}

} // namespace

// Looks up a template by name and copies its card. A name that is not in the list is no error: the
// result is RESULT_OK with found false, and the caller then creates a plain card.
uint32_t WalletDatabaseFile::copyTemplateCard(const QString& templateName, DDCardRec& card, bool& found)
{
    found = false;
    DBWallet::TemplateStaticList templates;
    bool created = false;
    const std::wstring path = wideCString(m_templatePathOverride);
    // Without an override a null path is passed, which leaves the choice of file to
    // TemplateStaticList::open.
    uint32_t result = templates.open(m_templatePathOverride.isNull() ? nullptr : path.c_str(), created);
    if (result == DBWallet::RESULT_OK)
        result = templates.loadList();
    if (result != DBWallet::RESULT_OK)
        return result;
    const std::wstring wanted = wideCString(templateName);
    for (uint32_t n = 0; n < templates.count(); ++n) {
        // Case is ignored, and the first match decides: the branch below returns, so later
        // templates of the same name are not looked at.
        if (wcsCompareNoCase(templates.name(n), wanted.c_str()) != 0)
            continue;
        result = templates.copyTemplateCard(n, card);
        // The template's embedded pictures and attachments live in the templates file.
        for (int slot : {DDCardRec::SLOT_ATTACHMENT, DDCardRec::SLOT_PICTURE}) {
            // Once a step has failed the other slot is skipped too, so the first error is the one
            // returned. Slots that are not embedded keep their fields.
            if (result != DBWallet::RESULT_OK || card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED)
                continue;
            result = card.DeleteField(DDCardRec::sectionFieldOf(slot));
            if (result == DBWallet::RESULT_OK)
                result = card.DeleteField(DDCardRec::pathFieldOf(slot));
        }
        // A copy whose embedded fields could not be removed does not count as found.
        found = result == DBWallet::RESULT_OK;
        return result;
    }
    return DBWallet::RESULT_OK;
}

// Checks shared by new cards and shortcuts, made before a record is built. On RESULT_OK category
// is not null, and the callers dereference it without a further test.
uint32_t WalletDatabaseFile::parentForNewCard(const std::wstring& name, WalletObject* parent, CategoryObject*& category)
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    category = cardParent(parent);
    if (!category)
        return DBWallet::DBW_CATEGORY_NOT_PRESENT;
    uint32_t position = 0;
    // A successful look-up means the name is taken in this category. It is skipped when equal
    // names are allowed; position is only there because the call needs it.
    if (!allowCardsWithSameNameInCategory() &&
        m_database->findCardByName(name.c_str(), category->objectid(), position) == DBWallet::RESULT_OK)
        return DBWallet::DBW_CARD_ALREADY_EXISTS;
    return DBWallet::RESULT_OK;
}

bool WalletDatabaseFile::addNewCardWithName(const QString& name, uint64_t objectId, const CardTemplate& cardTemplate,
                                            WalletObject* parent, std::shared_ptr<CardObject>* newObject,
                                            WalletError* error)
{
    const auto fail = [this, error](uint32_t code) {
        if (error)
            *error = changeError(code);
        return false;
    };
    const std::wstring wideName = wideCString(name);
    CategoryObject* category = nullptr;
    if (const uint32_t refused = parentForNewCard(wideName, parent, category))
        return fail(refused);

    DDCardRec record;
    uint32_t result = DBWallet::RESULT_OK;
    // Stays false both when no template is named and when the named one is missing, so both cases
    // end in CreateCard with the card type of cardTemplate.
    bool fromTemplate = false;
    if (cardTemplate.hasTemplateName()) {
        // The template's card serves only as a source: the new record gets its own name, category
        // and id from CreateFromRecord.
        DDCardRec source;
        result = copyTemplateCard(cardTemplate.templateName(), source, fromTemplate);
        if (result == DBWallet::RESULT_OK && fromTemplate)
            result = record.CreateFromRecord(source, wideName.c_str(), category->objectid(), objectId);
    }
    // The test of result keeps a templates file that failed to open or load from being passed over
    // in favour of a plain card.
    if (result == DBWallet::RESULT_OK && !fromTemplate)
        result = record.CreateCard(wideName.c_str(), category->objectid(), int32_t(cardTemplate.cardType()), objectId);
    if (result != DBWallet::RESULT_OK)
        return fail(result);
    return addCardRecord(record, QString(), *category, newObject, error);
}

bool WalletDatabaseFile::addNewShortcutWithName(const QString& name, uint64_t sourceCardId, WalletObject* parent,
                                                std::shared_ptr<CardObject>* newObject, WalletError* error)
{
    const auto fail = [this, error](uint32_t code) {
        if (error)
            *error = changeError(code);
        return false;
    };
    const std::wstring wideName = wideCString(name);
    CategoryObject* category = nullptr;
    if (const uint32_t refused = parentForNewCard(wideName, parent, category))
        return fail(refused);
    DDCardRec record;
    const uint32_t result = record.CreateShortcut(wideName.c_str(), category->objectid(), sourceCardId);
    if (result != DBWallet::RESULT_OK)
        return fail(result);
    // The message is cached as the notes of the new tree object only; addCardRecord does not write
    // it into the record.
    return addCardRecord(
        record, QCoreApplication::translate("WalletDatabaseFile", "The source card for this shortcut cannot be found."),
        *category, newObject, error);
}

// To be called after the commit, since it changes only the tree. m_justDeletedIt is raised for the
// length of the removals and lowered again at the end.
void WalletDatabaseFile::removeDeletedFromTree(const DBWallet::WalletDatabase::RemovedShortcutList& shortcuts,
                                               uint64_t objectId)
{
    m_justDeletedIt = true;
    // Shortcuts may sit anywhere in the tree, nested categories included.
    const auto removeFromTree = [this](uint64_t id) {
        int index = 0;
        CategoryObject* parent = nullptr;
        // An id that is not in the tree is passed over, so a shortcut without an object there does
        // not stop the rest.
        if (!findPositionOfObjectId(id, nullptr, index, parent))
            return;
        // Found with a null parent means that the object sits at the top level. Each removal
        // shifts the positions after it, which is why every id is searched for afresh.
        CategoryObject& holder = parent ? *parent : *m_rootCategory;
        holder.removeChildObject(*holder.children()->at(index));
    };
    for (const auto& shortcut : shortcuts)
        removeFromTree(shortcut.id);
    removeFromTree(objectId);
    m_justDeletedIt = false;
}

bool WalletDatabaseFile::deleteCard(CardObject& card, bool deleteShortcutsToThisCard, WalletError* error)
{
    DBWallet::WalletDatabase::RemovedShortcutList removed;
    uint32_t result = m_database ? m_database->deleteCard(card.objectid(), deleteShortcutsToThisCard, &removed)
                                 : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (m_database)
        result = commitOrRollBack(result);
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return false;
    }
    // The id is passed by value, so the removal does not rely on the card object outliving its
    // place in the tree.
    removeDeletedFromTree(removed, card.objectid());
    return true;
}

// Clears a category and then, depth first, the categories below it; the categories themselves
// stay. Nothing is committed here, so a failure at any depth lets deleteCategory roll back the
// whole.
uint32_t WalletDatabaseFile::clearCategory(uint64_t categoryId,
                                           DBWallet::WalletDatabase::RemovedShortcutList* deletedShortcuts)
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    uint32_t result = m_database->clearCategory(categoryId, deletedShortcuts);
    DBWallet::Category* category = nullptr;
    if (result == DBWallet::RESULT_OK)
        result = m_database->getCategory(categoryId, category);
    if (result != DBWallet::RESULT_OK)
        return result;
    // The ids are copied out first, because the recursive calls work on the database that the
    // child list belongs to.
    std::vector<uint64_t> children;
    for (const DBWallet::Category* child : category->getChildList())
        children.push_back(child->getId());
    for (uint64_t child : children)
        if (const uint32_t childResult = clearCategory(child, deletedShortcuts))
            return childResult;
    return DBWallet::RESULT_OK;
}

bool WalletDatabaseFile::deleteCategory(CategoryObject& category, WalletError* error)
{
    DBWallet::WalletDatabase::RemovedShortcutList removed;
    DBWallet::Category* stored = nullptr;
    // Loads the categories and proves that this one exists before anything is cleared; the pointer
    // itself is not used further.
    uint32_t result = readCategory(category.objectid(), stored);
    if (result == DBWallet::RESULT_OK)
        result = clearCategory(category.objectid(), &removed);
    if (result == DBWallet::RESULT_OK)
        result = m_database->deleteCategory(category.objectid());
    // Clearing and deleting are committed together or not at all. Without a database the result is
    // already an error and there is nothing to roll back.
    if (m_database)
        result = commitOrRollBack(result);
    if (result != DBWallet::RESULT_OK) {
        if (error)
            *error = WalletError::errorWithCode(result);
        return false;
    }
    // Shortcuts inside the deleted subtree go with it.
    removeDeletedFromTree(removed, category.objectid());
    return true;
}

// Gives root itself if it is free, else the first free numbered name. Counting starts at 2 because
// the plain name stands for the first: with "Travel" and "Travel 2" taken, the result is "Travel
// 3".
QString WalletDatabaseFile::suggestedNameForCategoryWithRoot(const QString& root)
{
    if (!m_database)
        return root;
    const auto exists = [this](const QString& name) {
        DBWallet::Category* category = nullptr;
        return m_database->findCategory(wideCString(name).c_str(), category) == DBWallet::RESULT_OK && category;
    };
    if (!exists(root))
        return root;
    for (int number = 2;; ++number) {
        const QString candidate = QStringLiteral("%1 %2").arg(root).arg(number);
        if (!exists(candidate))
            return candidate;
    }
}

QString WalletDatabaseFile::suggestedNameForCardInCategory(uint64_t categoryId, const QString& root, uint64_t cardId)
{
    if (!m_database)
        return root;
    // Cut to 255 characters so that it fits the buffer with its closing zero. If no suggestion can
    // be made, the caller gets root back uncut.
    const std::wstring base = wideCString(root.left(kSuggestedNameSize - 1));
    wchar_t name[kSuggestedNameSize] = {};
    if (m_database->suggestCardName(categoryId, base.c_str(), cardId, name, kSuggestedNameSize) != DBWallet::RESULT_OK)
        return root;
    return QString::fromWCharArray(name);
}
