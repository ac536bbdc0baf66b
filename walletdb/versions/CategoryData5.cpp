/*
 * Loads the tree as CategoryData7 does, then moves each category's stored number aside and gives
 * it a new id.
 */
#include "walletdb/versions/CategoryData5.h"

#include "walletdb/Category.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

namespace {

// Depth first: the category, then its children.
void renumber(CategoryList& list)
{
    for (Category* category : list) {
        category->setIdCompanion(uint16_t(category->getId()));
        category->setId(newUniqueId());
        renumber(category->getChildList());
    }
}

} // namespace

uint32_t CategoryData5::create(SettingsRecord&) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t CategoryData5::save() { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t CategoryData5::load()
{
    if (isLoaded())
        return RESULT_OK;
    if (uint32_t code = CategoryData7::load())
        return code;
    // Must run once per real read: a second pass would overwrite the old index with 16 bits of the
    // new id.
    renumber(*rootList());
    return RESULT_OK;
}

} // namespace DBWallet
