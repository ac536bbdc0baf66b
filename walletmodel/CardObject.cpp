#include "walletmodel/CardObject.h"

#include "walletmodel/WalletModelConstants.h"

CardObject::CardObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet)
    : CardObject(std::move(name), kDefaultCardType, objectid, wallet)
{
}

CardObject::CardObject(QString name, uint32_t type, uint64_t objectid, WalletDatabaseFile* wallet)
    : WalletObject(std::move(name), objectid, wallet), m_type(type)
{
    setIsCard(true);
}
