#pragma once
#include "walletdb/versions/CategoryData7.h"

namespace DBWallet {

// The category table of format 13. The format keeps the category tree as in formats 7 to 12:
// one document, the whole content of one section of kind 3, read whole on load (44 when it
// cannot be parsed). The class exists so that format 13 can change its table on its own.
class CategoryData13 : public CategoryData7 {
public:
    using CategoryData7::CategoryData7;
};

} // namespace DBWallet
