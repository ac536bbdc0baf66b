#include "walletmodel/CategoryObject.h"

CategoryObject::CategoryObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet)
    : WalletObject(std::move(name), objectid, wallet)
{
}

CategoryObject::~CategoryObject()
{
    for (const auto& child : m_children)
        if (child->parent() == this)
            child->setParent(nullptr);
}

void CategoryObject::freeChildren()
{
    for (const auto& child : m_children)
        child->setParent(nullptr);
    m_children.clear();
}

void CategoryObject::setChildren(const WalletObjectList& children)
{
    willChangeValueForKey("children");
    freeChildren();
    m_children = children;
    for (const auto& child : m_children)
        child->setParent(this);
    didChangeValueForKey("children");
}
