/*
 * Lives apart from the header because destroying or creating the unknown data needs its complete
 * type.
 */
#include "walletdb/WbxmlNode.h"

#include "walletdb/UnknownData.h"

namespace DBWallet {

WbxmlNode::WbxmlNode() = default;
WbxmlNode::~WbxmlNode() = default;

UnknownData& WbxmlNode::keepUnknown()
{
    if (!m_unknown)
        m_unknown = std::make_unique<UnknownData>();
    return *m_unknown;
}

} // namespace DBWallet
