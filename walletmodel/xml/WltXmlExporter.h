#pragma once
#include "walletmodel/xml/XmlPointers.h"

#include <cstdint>
#include <unordered_map>

namespace DBWallet {
class CategoryList;
class WalletDatabase;
} // namespace DBWallet

// Builds the XML document of one open wallet: the root's settings attributes, the category tree
// with each category's cards, and the embedded files.
class WltXmlExporter {
public:
    WltXmlExporter(bool plainMode, bool lenient) : m_plainMode(plainMode), m_lenient(lenient) {}

    // `walletPath` names the wallet in messages. Plain mode unlocks the wallet with the password,
    // or with the built-in one of a wallet without a password.
    XmlDocPtr write(DBWallet::WalletDatabase& wallet, const wchar_t* walletPath, const wchar_t* password);

private:
    void unlock(DBWallet::WalletDatabase& wallet, const wchar_t* password);
    void writeCategories(xmlNode* parent, const DBWallet::CategoryList& categories);

    bool m_plainMode;
    bool m_lenient;
    std::unordered_map<uint64_t, xmlNode*> m_categoryElements;
};
