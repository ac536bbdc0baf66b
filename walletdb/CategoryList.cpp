/*
 * Keeps each category's parent and owner-list pointers in step with the list that holds it: append
 * sets both and unlink clears both. Children read from a document go through the same append, so
 * they end up linked like those added by code.
 */
#include "walletdb/CategoryList.h"

#include "walletdb/Category.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/WbxmlWriter.h"

#include <memory>
#include <vector>

namespace DBWallet {

CategoryList::~CategoryList()
{
    for (Category* category : *this)
        delete category;
}

void CategoryList::append(Category* category)
{
    category->m_parent = m_owner;
    category->m_ownerList = this;
    velmo::list<Category*>::append(category);
}

bool CategoryList::unlink(Category* category)
{
    std::vector<Category*> kept;
    bool found = false;
    for (Category* member : *this) {
        if (member == category)
            found = true;
        else
            kept.push_back(member);
    }
    if (!found)
        return false;
    // The list is refilled with the base class's append, as the remaining members' links are
    // already right; their order stays the same.
    clear();
    for (Category* member : kept)
        velmo::list<Category*>::append(member);
    category->m_parent = nullptr;
    category->m_ownerList = nullptr;
    return true;
}

void CategoryList::writeChildren(WbxmlWriter& writer)
{
    for (Category* category : *this)
        writer.writeNode(*category);
}

bool CategoryList::createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader)
{
    if (tag != Category::TAG)
        return false;
    auto category = std::make_unique<Category>();
    reader.readContent(*category, hasFields, hasChildren);
    // Ownership passes to the list only once the content is read; until then the unique_ptr would
    // free the category if reading threw.
    append(category.release());
    return true;
}

} // namespace DBWallet
