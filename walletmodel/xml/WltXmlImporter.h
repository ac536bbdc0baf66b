#pragma once
#include "base/ByteBuffer.h"
#include "walletmodel/xml/WalletXmlSettings.h"

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

namespace DBWallet {
class Category;
class DDCardRec;
class WalletDatabase;
} // namespace DBWallet

// Fills a new wallet from a parsed document: settings and password, the category tree, the cards
// with their embedded files, and the commit counter.
class WltXmlImporter {
public:
    // Checks the document's root and reads its settings, before any file is made. `fileFolder` is
    // where embedded files named by "path" are found; null for a document that has no folder.
    WltXmlImporter(const xmlDoc& document, const wchar_t* fileFolder);

    // Fills and commits the newly created wallet; `walletPath` names it in messages. Every failure
    // is an exception.
    void fill(DBWallet::WalletDatabase& wallet, const wchar_t* walletPath, const wchar_t* password);

private:
    void writeSettings(const wchar_t* password);
    void readSettings(DBWallet::SettingsRecord& settings);
    void storeSettings(const DBWallet::SettingsRecord& settings);
    void visit(const xmlNode* node, DBWallet::Category* parent, std::optional<uint64_t> categoryId);
    DBWallet::Category* addCategory(const xmlNode* element, DBWallet::Category* parent);
    void importCard(const xmlNode* element, uint64_t categoryId);
    void commit();
    void importEmbeddedFile(DBWallet::DDCardRec& card, const xmlNode* cardElement, int slot);
    void importFileData(DBWallet::DDCardRec& card, int slot, const xmlNode* embedded, const std::wstring& name);
    void importFileAtPath(DBWallet::DDCardRec& card, int slot, const std::string& path, const std::wstring& name);
    void storeEncryptedRecord(DBWallet::DDCardRec& card, int slot, const ByteBuffer& record, const std::wstring& name);

    const xmlNode* m_root;
    const xmlNode* m_categories;
    WalletXmlSettings m_settings;
    std::optional<std::wstring> m_fileFolder;
    // The "file" elements under "embeddedFiles", by their "id" as written.
    std::map<std::string, const xmlNode*> m_files;
    // Ids given so far: a second category or card of an id gets a new one, as one without an id.
    std::unordered_set<uint64_t> m_categoryIds;
    std::unordered_set<uint64_t> m_cardIds;

    DBWallet::WalletDatabase* m_wallet = nullptr;
    uint32_t m_uncommittedCards = 0;
    const wchar_t* m_walletPath = nullptr;
};
