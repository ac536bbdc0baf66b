#pragma once
#include "walletmodel/WalletObject.h"

// A category of the wallet's tree; the root category (identifier 0) is the tree's invisible top.
class CategoryObject : public WalletObject {
public:
    CategoryObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet);
    ~CategoryObject() override;

    QString kind() const override { return QStringLiteral("category"); }
    // Subcategories and cards, in the order shown; empty until filled.
    WalletObjectList* children() override { return &m_children; }
    // Frees the old children (they lose their parent) and takes the new ones.
    void setChildren(const WalletObjectList& children);
    void freeChildren();

private:
    WalletObjectList m_children;
};
