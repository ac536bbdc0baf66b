#pragma once
#include "sync/descent/CopyOrigins.h"
#include "walletdb/DDCardRec.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace DBWallet {
class WalletDatabase;
}

namespace Sync {

class AttachedFileManager;

// A card's place in a wallet's card index.
struct CardInfo {
    int64_t categoryId = 0;
    int64_t shortcutSourceId = 0; // 0 for a normal card
    std::wstring name;

    bool operator==(const CardInfo&) const = default;
};

// The form in which the sync engine holds a card while it moves between wallets: a decrypted,
// self-contained copy whose picture and attachment are ids of the attached file manager, with the
// record as it was first loaded. Records are wiped when freed.
class BufferedCard : public DBWallet::DDCardRec {
public:
    static constexpr uint16_t PICTURE_ID = DBWallet::DDCardRec::PICTURE_SECTION;
    static constexpr uint16_t ATTACHMENT_ID = DBWallet::DDCardRec::ATTACHMENT_SECTION;

    BufferedCard() = default;
    // A card read out of a wallet (null: no wallet, so no files and no decryption). With a manager
    // the picture and attachment become its ids; without one the card carries no files.
    BufferedCard(DBWallet::WalletDatabase* wallet, const DBWallet::DDCardRec& cardRecord, AttachedFileManager* files,
                 bool byReference);
    // A copy of another buffered card's working record.
    BufferedCard(const BufferedCard& card, bool keepFileIds, bool byReference);

    // Working and loaded records both become copies of the other card's working record.
    void assignFrom(const BufferedCard& card);

    bool byReference() const { return m_byReference; }
    // A card buffer's copy of the card exactly as its wallet stores it (read, never replaced): a
    // close has nothing of it to write unless every card is written anew.
    bool isAsStored() const { return m_asStored; }
    void markAsStored() { m_asStored = true; }
    const DBWallet::DDCardRec& loadedRecord() const { return m_loaded; }

    std::wstring getName() const;
    // The card as messages name it: by its name, or as a card without one.
    std::wstring reference(bool startsSentence = false) const;
    int64_t getCategoryId() const { return static_cast<int64_t>(LongLongFieldValue(PARENT_ID)); }
    int64_t getCardId() const { return static_cast<int64_t>(LongLongFieldValue(CARD_ID)); }
    bool isEncrypted() const;
    // The 16 bytes of the protected hash, or zeros.
    void getProtectedHash(uint8_t hash[16]) const;
    // The whole field (id word first), or null.
    const uint16_t* findField(uint16_t id) const;
    CardInfo makeCardInfo() const;
    // The ids of the fields that sync compares and copies, in record order.
    std::vector<uint16_t> listSyncedFields(bool includeProtected) const;

    void setCategoryId(int64_t id);
    void assignNewId();
    // Sets the field (id word and payload) under its id.
    void setFieldFrom(const uint16_t* field);
    void deleteField(uint16_t id);
    void copyProtectedPart(const BufferedCard& from);
    void updateProtectedHash();
    void markEncrypted();
    void revertToLoaded();
    // Whether the card holds a picture or attachment id.
    bool hasFileIds() const;
    // Gives the card's picture and attachment ids, of the manager it was read with, their files in
    // the wallet it is written to.
    void writeFiles(DBWallet::WalletDatabase& wallet, const AttachedFileManager& files);

    static bool fieldsEqual(const uint16_t* fieldA, const uint16_t* fieldB);
    static bool cardsEqual(const BufferedCard& a, const BufferedCard& b);
    // Whether both hold the same picture and attachment: ids of one manager name alike files alike.
    static bool filesEqual(const BufferedCard& a, const BufferedCard& b);
    // The same for cards that cardsEqual takes as equal, whatever wallet or merge they were read in
    // (the picture and attachment ids are the merge's own, so they are left out). With `files`, the
    // pair's manager, it also covers each file the card carries, by its name and bytes: a picture or
    // attachment a user changed alone then tells.
    CardDigest versionDigest(const AttachedFileManager* files = nullptr) const;
    // The digest of the card's picture and attachment as a write stores it (StoredDigests::filesOf),
    // the ids being of `files`.
    uint32_t storedFilesDigest(const AttachedFileManager& files) const;

    // A field of the protected part: its number part (id & 0x0FFC) is 0x14 or more.
    static bool isProtectedField(uint16_t id) { return (id & 0x0FFC) >= 0x14; }

private:
    // The synced fields in record order, each with the whole field (id word first).
    std::vector<std::pair<uint16_t, const uint16_t*>> syncedFields(bool includeProtected) const;
    void copyRecord(DBWallet::DDCardRec& target, const DBWallet::DDRecord& source) const;
    void writeFile(DBWallet::WalletDatabase& wallet, const AttachedFileManager& files, bool isPicture);

    bool m_byReference = false;
    bool m_asStored = false;
    DBWallet::DDCardRec m_loaded;
};

} // namespace Sync
