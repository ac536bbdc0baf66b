/*
 * Looks up the templates category by name and adds it when it is missing.
 */
#include "walletdb/TemplatesCategory.h"

#include "walletdb/Category.h"
#include "walletdb/UniqueId.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

const wchar_t* const kTemplatesCategoryName = L"My Templates";

uint32_t getOrCreateTemplatesCategory(WalletDatabase& wallet, Category*& category)
{
    const uint32_t found = wallet.findCategory(kTemplatesCategoryName, category);
    // Only a missing category leads on to adding one; success and other failures are returned as
    // they are.
    if (found != DBW_CATEGORY_NOT_PRESENT)
        return found;
    Category added;
    added.setName(kTemplatesCategoryName);
    added.setId(newUniqueId());
    uint32_t code = wallet.addCategory(added);
    if (code == RESULT_OK)
        code = wallet.commit();
    if (code != RESULT_OK) {
        wallet.rollback();
        return code;
    }
    // `added` is a local object, so the caller's pointer comes from a fresh lookup.
    return wallet.findCategory(kTemplatesCategoryName, category);
}

} // namespace DBWallet
