/*
 * Builds the entry that describes one card that failed validation.
 */
#include "walletdb/WalletDatabase.h"

namespace DBWallet {

// A null name becomes empty too, since std::wstring cannot be built from null.
WalletDatabase::InvalidCardInfo::InvalidCardInfo(uint64_t cardId, uint64_t parentId, uint32_t result,
                                                 const wchar_t* name, uint16_t fieldId, const wchar_t* categoryPath)
    : cardId(cardId), parentId(parentId), result(result), fieldId(fieldId), name(name ? name : L""),
      categoryPath(categoryPath ? categoryPath : L"")
{}

} // namespace DBWallet
