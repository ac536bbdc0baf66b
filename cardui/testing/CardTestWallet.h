#pragma once
#include "base/testing/ScratchFolder.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <memory>

// A new wallet file in a folder of its own with one category, to which tests add cards.
class CardTestWallet {
public:
    CardTestWallet();
    ~CardTestWallet();
    WalletDatabaseFile wallet;
    // A new card of the type; its fields set by their identifiers.
    std::shared_ptr<CardObject> addCard(uint32_t cardType,
                                        const std::vector<std::pair<uint32_t, QString>>& values = {});
    uint64_t categoryId = 0;

private:
    ScratchFolder m_folder;
    int m_cards = 0;
};
