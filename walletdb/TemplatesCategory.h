#pragma once
#include <cstdint>

namespace DBWallet {

class Category;
class WalletDatabase;

// The category of a wallet that holds template cards.
extern const wchar_t* const kTemplatesCategoryName;

// Finds the category "My Templates" of the wallet, or adds it (and commits) when it is missing.
[[nodiscard]] uint32_t getOrCreateTemplatesCategory(WalletDatabase& wallet, Category*& category);

} // namespace DBWallet
