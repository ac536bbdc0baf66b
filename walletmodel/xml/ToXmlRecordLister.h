#pragma once
#include "walletdb/DDCardRecLister.h"
#include "walletmodel/ListerFailure.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <libxml/tree.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace DBWallet {
class DDCardRec;
class WalletDatabase;
} // namespace DBWallet

// Writes every card of a wallet as a "card" element into the "cards" element of its category
// (made on its first card, ahead of the sub-categories), with its embedded files and, in plain
// mode, its decrypted fields. The bytes of an embedded file go once into "embeddedFiles".
class WltXmlConverter::ToXmlRecordLister : public DBWallet::DDCardRecLister {
public:
    // `categories` maps category ids to their elements; a card of no known category is not
    // written.
    ToXmlRecordLister(DBWallet::WalletDatabase& wallet, xmlNode* root,
                      const std::unordered_map<uint64_t, xmlNode*>& categories, bool plainMode, bool lenient);

    // Lists the wallet's cards; every failure is an exception.
    void writeCards();

    [[nodiscard]] uint32_t listCard(uint32_t index, DBWallet::DDCardRec& card) override;

private:
    void writeCard(DBWallet::DDCardRec& card);
    void writeAttributes(xmlNode* element, const DBWallet::DDCardRec& card, const std::wstring& name);
    void writeEncryptedData(class XmlAttributeWriter& attributes, const DBWallet::DDCardRec& card,
                            const std::wstring& name);
    void writeEmbeddedFile(xmlNode* element, const DBWallet::DDCardRec& card, int slot, const std::wstring& name);
    void writeFileData(uint16_t section, const DBWallet::DDCardRec& card, int slot);
    xmlNode* cardsElementOf(xmlNode* category);
    xmlNode* newChild(xmlNode* parent, const char* name);

    DBWallet::WalletDatabase& m_wallet;
    xmlNode* m_root;
    const std::unordered_map<uint64_t, xmlNode*>& m_categories;
    std::unordered_map<xmlNode*, xmlNode*> m_cardsElements;
    xmlNode* m_embeddedFiles = nullptr;
    std::set<uint16_t> m_writtenFiles;
    bool m_plainMode;
    bool m_lenient;
    ListerFailure m_failure;
};
