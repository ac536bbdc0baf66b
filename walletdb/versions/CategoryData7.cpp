/*
 * Keeps a tree of categories in memory and stores it as one document that fills one file section.
 * Attaching only notes the section; operations that need the tree call load, which parses the
 * document once and then returns at once until clear drops the tree. Lookups go breadth first, so
 * among equal names the one nearest the top wins. Edits change the tree and set m_changed without
 * writing, except deleteCategoryAndCards, which saves. Category pointers handed out belong to the
 * tree and die with clear or a removal.
 */
#include "walletdb/versions/CategoryData7.h"

#include "walletdb/CatChildChecker.h"
#include "walletdb/Category.h"
#include "walletdb/RecordSetTable.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/WbxmlWriter.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionContent.h"

#include <cwchar>
#include <deque>
#include <vector>

namespace DBWallet {

namespace {

// All bits set means the top level, not a category, in moveCategory and subtreeIds.
constexpr uint64_t kTopLevel = ~uint64_t(0);
// The document's texts are in the user's code page.
constexpr bool kUtf8 = false;

std::vector<Category*> membersOf(const CategoryList& list)
{
    std::vector<Category*> members;
    members.reserve(list.count());
    for (Category* category : list)
        members.push_back(category);
    return members;
}

} // namespace

uint32_t CategoryData7::create(SettingsRecord& settings)
{
    uint32_t section = 0;
    if (uint32_t code = m_file.createSection(section, RecordSetTable::SECTION_TYPE, 0))
        return code;
    if (uint32_t code = m_file.setSectionInfo(section, 1))
        return code;
    m_section = uint16_t(section);
    settings.set16(SettingsRecord::CATEGORY_SECTION, m_section);
    settings.set16(SettingsRecord::CATEGORY_MARKER, CATEGORY_MARKER);
    settings.set16(SettingsRecord::CATEGORY_FORMAT, CATEGORY_FORMAT);
    // A new table starts as a loaded empty tree, so save may write it without a load first.
    m_root = std::make_unique<CategoryList>();
    m_loaded = true;
    m_changed = false;
    return RESULT_OK;
}

uint32_t CategoryData7::attach(const SettingsRecord& settings)
{
    // A tree read from the section named before must not be served for the new one.
    clear();
    m_section = settings.get16(SettingsRecord::CATEGORY_SECTION);
    return RESULT_OK;
}

uint32_t CategoryData7::load()
{
    if (m_loaded)
        return RESULT_OK;
    clear();
    // m_loaded is set only at the end: after a failed read an empty root stays, but save skips it
    // and the next load tries again.
    m_root = std::make_unique<CategoryList>();
    ByteBuffer document;
    if (uint32_t code = readSectionContent(m_file, m_section, document))
        return code;
    if (!document.empty()) {
        WbxmlReader reader(document.data(), document.size(), kUtf8);
        if (!reader.readDocument(*m_root)) {
            // Parsing may have filled part of the tree; that part is dropped.
            m_root = std::make_unique<CategoryList>();
            return DBW_CATEGORIES_NOT_OPEN;
        }
    }
    m_loaded = true;
    return RESULT_OK;
}

uint32_t CategoryData7::save()
{
    // Without a loaded tree an empty document would replace the stored one.
    if (!m_loaded || !m_root)
        return RESULT_OK;
    // The document is built in memory before the section is touched, so a refused tree leaves the
    // stored one as it was.
    WbxmlWriter writer(kUtf8);
    writer.writeDocument(*m_root);
    // A tree nested deeper than a document holds is refused: stored, the wallet would not open.
    if (writer.failed())
        return DBW_DATABASE_FORMAT;
    const auto* bytes = reinterpret_cast<const uint8_t*>(writer.bytes());
    if (uint32_t code = replaceSectionContent(m_file, m_section, bytes, uint32_t(writer.length())))
        return code;
    m_changed = false;
    return RESULT_OK;
}

void CategoryData7::adoptTree(std::unique_ptr<CategoryList> root)
{
    m_root = std::move(root);
    m_loaded = true;
    m_changed = false;
}

void CategoryData7::clear()
{
    m_root.reset();
    m_loaded = false;
    m_changed = false;
}

uint32_t CategoryData7::countTopLevel(uint32_t& count)
{
    count = 0;
    if (uint32_t code = load())
        return code;
    count = m_root->count();
    return RESULT_OK;
}

// The queue holds the categories still to visit. With top-level A and B, and C under A, the order
// is A, B, C.
Category* CategoryData7::breadthFirst(const std::function<bool(Category&)>& visit) const
{
    if (!m_root)
        return nullptr;
    std::deque<Category*> queue;
    for (Category* category : *m_root)
        queue.push_back(category);
    while (!queue.empty()) {
        Category* category = queue.front();
        queue.pop_front();
        if (visit(*category))
            return category;
        for (Category* child : category->getChildList())
            queue.push_back(child);
    }
    return nullptr;
}

// Compares addresses and never dereferences category, so a pointer to a deleted category can be
// asked about.
bool CategoryData7::holds(const Category* category) const
{
    return breadthFirst([category](Category& node) { return &node == category; }) != nullptr;
}

uint32_t CategoryData7::findById(uint64_t id, Category*& category)
{
    category = nullptr;
    if (uint32_t code = load())
        return code;
    category = breadthFirst([id](Category& node) { return node.getId() == id; });
    return category ? RESULT_OK : DBW_CATEGORY_NOT_PRESENT;
}

uint32_t CategoryData7::findByName(const wchar_t* name, Category*& category)
{
    category = nullptr;
    if (uint32_t code = load())
        return code;
    if (!name)
        return DBW_CATEGORY_NOT_PRESENT;
    category = breadthFirst([name](Category& node) { return node.getName() == name; });
    return category ? RESULT_OK : DBW_CATEGORY_NOT_PRESENT;
}

uint32_t CategoryData7::rename(uint64_t id, const wchar_t* name)
{
    if (!name || !*name)
        return DBW_NAME_IS_BLANK;
    Category* category = nullptr;
    if (uint32_t code = findById(id, category))
        return code;
    // The new name is looked for in the whole tree, not just among siblings; the category's
    // present name counts as taken too.
    if (breadthFirst([name](Category& node) { return node.getName() == name; }))
        return DBW_CATEGORY_ALREADY_EXISTS;
    Category renamed;
    renamed = *category;
    renamed.setName(name);
    return updateCategory(id, renamed);
}

// Takes ownership, on failure too: the caller must not use or delete category after an error.
uint32_t CategoryData7::appendCategory(Category* category)
{
    if (uint32_t code = load()) {
        delete category;
        return code;
    }
    m_root->append(category);
    m_changed = true;
    return RESULT_OK;
}

uint32_t CategoryData7::addCategory(const Category& category)
{
    if (uint32_t code = load())
        return code;
    Category* parent = category.getParent();
    // A parent left over from a tree that has since been read again is not followed.
    if (parent && !holds(parent))
        return DBW_CATEGORY_NOT_PRESENT;
    CategoryList& list = parent ? parent->getChildList() : *m_root;
    list.append(new Category(category));
    m_changed = true;
    return RESULT_OK;
}

uint32_t CategoryData7::updateCategory(uint64_t id, const Category& category)
{
    Category* stored = nullptr;
    if (uint32_t code = findById(id, stored))
        return code;
    // Only add, remove and move change where a category stands.
    stored->assignValues(category);
    m_changed = true;
    return RESULT_OK;
}

uint32_t CategoryData7::removeCategory(uint64_t id)
{
    Category* category = nullptr;
    if (uint32_t code = findById(id, category))
        return code;
    // The owner list is the top level or a parent's children. Unlinking first keeps that list from
    // pointing at a deleted category.
    category->getOwnerList()->unlink(category);
    m_changed = true;
    delete category;
    return RESULT_OK;
}

uint32_t CategoryData7::moveCategory(uint64_t id, uint64_t newParentId)
{
    Category* category = nullptr;
    if (uint32_t code = findById(id, category))
        return code;
    Category* parent = nullptr;
    if (newParentId != kTopLevel) {
        if (uint32_t code = findById(newParentId, parent))
            return code;
        // A category under itself would leave the tree with its whole subtree.
        if (category->containsId(newParentId))
            return DBW_CATEGORY_NOT_PRESENT;
    }
    // The same object moves, so its subtree and pointers to it stay valid. The checks come first,
    // as a category unlinked and not appended would be lost.
    category->getOwnerList()->unlink(category);
    (parent ? parent->getChildList() : *m_root).append(category);
    m_changed = true;
    return RESULT_OK;
}

uint32_t CategoryData7::deleteCategoryAndCards(uint64_t id, RemovedShortcutList* removed)
{
    Category* category = nullptr;
    if (uint32_t code = findById(id, category))
        return code;
    // The category first, then each descendant, depth first.
    std::vector<uint64_t> ids;
    // The last entry is taken first, so children are pushed in reverse: for A with children B and
    // C, and D under B, the ids come out A, B, D, C.
    std::vector<const Category*> stack{category};
    while (!stack.empty()) {
        const Category* node = stack.back();
        stack.pop_back();
        ids.push_back(node->getId());
        const std::vector<Category*> children = membersOf(node->getChildList());
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    // An error here returns with the category still in the tree, though cards of earlier ids are
    // already cleared.
    for (uint64_t cardsOf : ids)
        if (uint32_t code = m_database.clearCategory(cardsOf, removed))
            return code;
    category->getOwnerList()->unlink(category);
    m_changed = true;
    // The category is out of the tree by now, so it is freed even when the save fails.
    const uint32_t code = save();
    delete category;
    return code;
}

// Finds the nearest name in one pass, in wcscmp order: direction 0 takes the smallest name after
// the reference, other values the largest before it. A referenceId of 0 sets no bound and gives
// the first or last name. With Bank, Home and Work and reference Home, 0 gives Work and 1 gives
// Bank.
uint32_t CategoryData7::neighbourByName(uint64_t referenceId, uint64_t& id, int direction)
{
    id = 0;
    if (uint32_t code = load())
        return code;
    std::wstring reference;
    if (referenceId) {
        Category* category = nullptr;
        if (uint32_t code = findById(referenceId, category))
            return code;
        reference = category->getName();
    }
    const bool forward = direction == 0;
    const Category* best = nullptr;
    breadthFirst([&](Category& node) {
        const wchar_t* name = node.getName().c_str();
        if (referenceId) {
            const int order = std::wcscmp(name, reference.c_str());
            // Equal names are skipped as well, so the reference never finds itself, nor a category
            // sharing its name.
            if (forward ? order <= 0 : order >= 0)
                return false;
        }
        if (!best ||
            (forward ? std::wcscmp(name, best->getName().c_str()) < 0 : std::wcscmp(name, best->getName().c_str()) > 0))
            best = &node;
        return false;
    });
    if (!best)
        return DBW_RECORD_NOT_FOUND;
    id = best->getId();
    return RESULT_OK;
}

// Errors give an empty list. Children are pushed in list order and popped from the end, so
// siblings come out last first, unlike in deleteCategoryAndCards.
std::unique_ptr<CategoryData::IdList> CategoryData7::subtreeIds(uint64_t id)
{
    auto ids = std::make_unique<IdList>();
    if (load())
        return ids;
    std::vector<const Category*> stack;
    if (id == kTopLevel) {
        const std::vector<Category*> roots = membersOf(*m_root);
        stack.assign(roots.begin(), roots.end());
    } else {
        Category* start = nullptr;
        if (findById(id, start))
            return ids;
        stack.push_back(start);
    }
    while (!stack.empty()) {
        const Category* node = stack.back();
        stack.pop_back();
        ids->append(node->getId());
        const std::vector<Category*> children = membersOf(node->getChildList());
        stack.insert(stack.end(), children.begin(), children.end());
    }
    return ids;
}

// flags needs room for one byte per top-level category, the number countTopLevel gives. A failed
// load leaves it untouched.
void CategoryData7::topLevelExpandable(uint8_t* flags)
{
    if (load())
        return;
    std::vector<uint64_t> ids;
    uint32_t i = 0;
    for (const Category* category : *m_root) {
        flags[i++] = category->getChildList().count() > 0 ? 1 : 0;
        ids.push_back(category->getId());
    }
    CatChildChecker checker(flags, ids.data(), uint32_t(ids.size()));
    m_database.forEachCard(checker, false);
}

} // namespace DBWallet
