/*
 * Reads and changes the properties of stored categories: name, icon and the default template for
 * new cards. Both directions start at readCategory, which has the categories loaded before it
 * looks one up. The getters read the stored category directly, while the update methods go through
 * changeCategory, which edits a copy, hands it to the database and commits.
 */
#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

namespace {

// Icon numbers of categories stop below this; larger stored numbers read as none.
constexpr int16_t kCategoryIconLimit = 64;

} // namespace

// On success category points to the database's own object, which the caller must not free; on
// failure it must not be used.
uint32_t WalletDatabaseFile::readCategory(uint64_t categoryId, DBWallet::Category*& category)
{
    uint32_t result = m_database ? m_database->loadCategories() : DBWallet::DBA_DATABASE_NOT_OPEN;
    if (result == DBWallet::RESULT_OK)
        result = m_database->getCategory(categoryId, category);
    return result;
}

bool WalletDatabaseFile::changeCategory(uint64_t categoryId, const std::function<void(DBWallet::Category&)>& change,
                                        WalletError* error)
{
    DBWallet::Category* stored = nullptr;
    uint32_t result = readCategory(categoryId, stored);
    if (result == DBWallet::RESULT_OK) {
        // The edit is made on a copy, so the stored category stays as it was until updateCategory
        // is given the new values.
        DBWallet::Category copy;
        copy = *stored;
        change(copy);
        result = commitOrRollBack(m_database->updateCategory(categoryId, copy));
    } else if (m_database) {
        // A failed read ends in a rollback too, so both branches leave no transaction step
        // pending.
        m_database->rollback();
    }
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}

bool WalletDatabaseFile::updateCategoryName(uint64_t categoryId, const QString& name, WalletError* error)
{
    return changeCategory(
        categoryId, [&](DBWallet::Category& category) { category.setName(wideCString(name).c_str()); }, error);
}

std::optional<WalletIcon> WalletDatabaseFile::getIconForCategory(uint64_t categoryId)
{
    DBWallet::Category* category = nullptr;
    uint32_t result = readCategory(categoryId, category);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    const int16_t number = category->getIconNumber();
    const wchar_t* name = category->getCustomIconName();
    // 63 is kept, while 64 and above become -1, which leaves the name or the default icon to go
    // by.
    return WalletIcon(number < kCategoryIconLimit ? number : -1, name ? QString::fromWCharArray(name) : QString(),
                      kDefaultCategoryIconNumber);
}

bool WalletDatabaseFile::updateCategoryIcon(uint64_t categoryId, const WalletIcon& icon, WalletError* error)
{
    return changeCategory(
        categoryId,
        [&](DBWallet::Category& category) {
            // -1 is replaced by the default number, whereas updateCardIcon deletes the field or
            // stores a marker.
            category.setIconNumber(int16_t(icon.iconNumber() == -1 ? kDefaultCategoryIconNumber : icon.iconNumber()));
            category.setCustomIconName(icon.iconName().isEmpty() ? nullptr : wideCString(icon.iconName()).c_str());
        },
        error);
}

std::optional<CardTemplate> WalletDatabaseFile::getDefaultTemplateForCategory(uint64_t categoryId)
{
    DBWallet::Category* category = nullptr;
    uint32_t result = readCategory(categoryId, category);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    // A template name wins over a card type, so the type counts only while the name is empty.
    if (!category->getDefaultTemplateName().empty())
        return CardTemplate(QString::fromStdWString(category->getDefaultTemplateName()));
    return CardTemplate(uint32_t(category->getDefaultCardType()));
}

bool WalletDatabaseFile::updateCategoryDefaultTemplate(uint64_t categoryId, const CardTemplate& cardTemplate,
                                                       WalletError* error)
{
    return changeCategory(
        categoryId,
        [&](DBWallet::Category& category) {
            if (cardTemplate.hasTemplateName()) {
                // The default card type keeps its old value, which has no effect while a template
                // name is set.
                category.setDefaultTemplateName(wideCString(cardTemplate.templateName()).c_str());
                return;
            }
            category.setDefaultCardType(int16_t(cardTemplate.cardType()));
            // The name has to be cleared, or getDefaultTemplateForCategory would go on returning
            // the old template instead of the new type.
            category.setDefaultTemplateName(nullptr);
        },
        error);
}
