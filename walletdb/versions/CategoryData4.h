#pragma once
#include "walletdb/versions/CategoryData1.h"

namespace DBWallet {

// The category table of format version 4: the records of versions 1 to 3 grown to 208 bytes by
// the default card template name.
class CategoryData4 : public CategoryData1 {
public:
    static constexpr uint32_t RECORD_SIZE = 208;

    CategoryData4(WalletDatabase& database, DBAccess& file) : CategoryData1(database, file, RECORD_SIZE) {}
};

} // namespace DBWallet
