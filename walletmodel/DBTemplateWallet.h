#pragma once
#include "walletdb/Wallet.h"

#include <cstdint>

namespace DBWallet {
class Category;
class DDCardRec;
} // namespace DBWallet

// The wallet of the user's card templates ("template.wlt"): ordinary cards of a separate
// no-password wallet, kept in its category "My Templates".
class DBTemplateWallet : public DBWallet::Wallet {
public:
    static constexpr const wchar_t* kTemplatesFileName = L"template.wlt";
    static constexpr const wchar_t* kTemplatesCategoryName = L"My Templates";

    // Opens the file, or the default "template.wlt" of the templates folder for a null path;
    // a missing file is created as a new no-password wallet.
    uint32_t open(const wchar_t* path, bool* created = nullptr);

    // Adds a template card of the type with the display settings asked for to the templates
    // category; the first credit-card template also becomes the category's template.
    uint32_t addTemplate(const wchar_t* name, uint32_t cardType, bool border, bool roundCorners, bool gradient,
                         bool showIcon, uint16_t flexView, uint32_t cardColor, uint32_t textColor);

    // The decrypted words of the template card of that name (compared without regard to case),
    // named after it as its template; found is false when there is none. Embedded pictures and
    // attachments stay behind: their sections belong to this wallet.
    uint32_t copyTemplateCard(const wchar_t* name, DBWallet::DDCardRec& card, bool& found);

private:
    // "My Templates", added when missing.
    uint32_t templatesCategory(DBWallet::Category*& category);
};
