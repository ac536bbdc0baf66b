#pragma once
#include "walletmodel/WalletObject.h"

// A card or a shortcut of the wallet's tree.
class CardObject : public WalletObject {
public:
    // A card of the default card type.
    CardObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet);
    CardObject(QString name, uint32_t type, uint64_t objectid, WalletDatabaseFile* wallet);

    uint32_t cardType() const { return m_type; }

private:
    uint32_t m_type;
};
