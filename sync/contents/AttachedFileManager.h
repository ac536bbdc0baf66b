#pragma once
#include "walletdb/DDCardRec.h"
#include "walletdb/EmbeddedFileBuffer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace DBWallet {
class WalletDatabase;
}

namespace Sync {

// Stands in for the picture and attachment slots of cards while one pair of wallets is merged:
// each distinct (name, embedded file) pair gets a 16-bit id that a buffered card keeps in place of
// its file, and the embedded files it loaded are kept so that the card written to the other
// wallet can be given the same file. The pair's merge makes one and hands it to the pair's views.
class AttachedFileManager {
public:
    // The identity of an embedded file that begins its record: 32-bit size and MD5.
    static constexpr uint32_t kIdentitySize = DBWallet::DDCardRec::EMBEDDED_HEAD;
    // Ids are 0x8000 | (index + 1).
    static constexpr uint32_t kMaxEntries = 0x7FFF;

    struct LoadedFile {
        uint8_t identity[kIdentitySize];
        DBWallet::EmbeddedFileBuffer file;
        // False: the file is the record as stored, still encrypted under its wallet's key.
        bool decrypted = false;
    };
    struct Entry {
        std::wstring name;
        const LoadedFile* embeddedFile; // null for a linked file
    };

    AttachedFileManager() = default;
    AttachedFileManager(const AttachedFileManager&) = delete;
    AttachedFileManager& operator=(const AttachedFileManager&) = delete;

    // The id for the card's picture (0x8004) or attachment (0x8005); 0 when the card has no such
    // text.
    uint16_t getFileId(DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& card, bool isPicture);
    const Entry& getEntry(uint16_t id) const;
    const LoadedFile* getEmbeddedFile(uint16_t id) const { return getEntry(id).embeddedFile; }
    // The loaded file of the card's embedded picture or attachment; null when the slot has none.
    const LoadedFile* findOrLoadEmbeddedFile(DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& card,
                                             bool isPicture);
    size_t entryCount() const { return m_entries.size(); }

private:
    [[noreturn]] void fail(uint32_t code, DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& card) const;
    // The card's file in the slot, as the wallet holds it (decrypted where the wallet is unlocked).
    void readFile(LoadedFile& loaded, DBWallet::WalletDatabase& wallet, const DBWallet::DDCardRec& card,
                  int slot) const;

    std::vector<Entry> m_entries;
    // (embedded file, name) -> index of its entry.
    std::map<std::pair<const LoadedFile*, std::wstring>, size_t> m_entryIndex;
    std::deque<LoadedFile> m_loadedFiles;
};

} // namespace Sync
