#pragma once
#include "base/ByteBuffer.h"
#include "walletdb/CardFileChange.h"
#include "walletdb/DDRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace DBWallet {

class Cryptor;
class EmbeddedFileBuffer;
class WalletDatabase;

// One card of a wallet. The encryption delimiter (field number 20) splits the record: the header
// fields below it stay readable for listing and searching without the key; the protected part
// after it (a random block, the card fields, labels, own field types, the end marker with its
// padding) is encrypted as a whole with the wallet's cryptor.
class DDCardRec : public DDRecord {
public:
    // Header fields.
    static constexpr uint16_t CARD_TYPE = 0x0003;
    static constexpr uint16_t PICTURE_SECTION = 0x0004;
    static constexpr uint16_t ATTACHMENT_SECTION = 0x0005;
    static constexpr uint16_t ICON = 0x0008;
    static constexpr uint16_t DISPLAY_FLAGS = 0x000B;
    static constexpr uint16_t PICTURE_POSITION = 0x000C;
    static constexpr uint16_t FILLGATE_OFF = 0x000E;
    static constexpr uint16_t FLEXIBLE_VIEW = 0x0010;
    static constexpr uint16_t DELIMITER = 0x1014;
    static constexpr uint16_t BACKGROUND_COLOUR = 0x4009;
    static constexpr uint16_t TEXT_COLOUR = 0x400A;
    static constexpr uint16_t NAME = 0x8002;
    static constexpr uint16_t PICTURE_PATH = 0x8004;
    static constexpr uint16_t ATTACHMENT_PATH = 0x8005;
    static constexpr uint16_t CUSTOM_ICON_NAME = 0x800D;
    static constexpr uint16_t TEMPLATE_NAME = 0x800F;
    static constexpr uint16_t PARENT_ID = 0xA001;
    static constexpr uint16_t SHORTCUT_SOURCE_ID = 0xA002;
    static constexpr uint16_t CARD_ID = 0xA006;
    static constexpr uint16_t PROTECTED_HASH = 0xC008;
    // Protected part.
    static constexpr uint16_t RANDOM_BLOCK = 0xC015;
    static constexpr uint16_t FONT_SIZE = 0x0019;
    static constexpr uint16_t TYPE_27_FLAG = 0x0020;
    static constexpr uint16_t FIRST_CARD_FIELD = 0x8016;
    static constexpr uint16_t NOTES = 0x8064;
    // Own type of card field n: OWN_TYPE_BASE + n (short); its own label: LABEL_BASE + n (text).
    static constexpr uint16_t OWN_TYPE_BASE = 0x0096;
    static constexpr uint16_t LABEL_BASE = 0x8096;

    static constexpr uint16_t NEW_CARD_FLAG = 0x0080;
    // The cards that are shortcuts read as this type.
    static constexpr uint32_t SHORTCUT_CARD_TYPE = 18;

    // File slots and their states.
    static constexpr int SLOT_ATTACHMENT = 0;
    static constexpr int SLOT_PICTURE = 1;
    static constexpr int FILE_NONE = 0;
    static constexpr int FILE_LINKED = 1;
    static constexpr int FILE_EMBEDDED = 2;
    // The largest file that embeds: with its head, random block and cipher padding it still fits
    // the largest section of the block file.
    static constexpr uint32_t MAX_EMBEDDED_FILE = 3145679;
    // An embedded-file record: plain length (32 bits), MD5 of the plain data, then the data
    // (encrypted: a 16-byte random block and the data as one cipher run).
    static constexpr uint32_t EMBEDDED_HEAD = 20;
    static constexpr uint32_t RANDOM_BLOCK_BYTES = 16;

    DDCardRec();
    ~DDCardRec() override;

    void ClearRecord() override;
    // Fields of the protected part (number 22 and up) are refused with 1008 while the part is
    // encrypted, unless the record is marked readable.
    [[nodiscard]] uint32_t InsertField(uint16_t id, uint32_t n, const uint16_t* payload) override;

    bool isReadable() const { return m_readable; }
    void setReadable(bool readable) { m_readable = readable; }
    // The delimiter is present and says the protected part is encrypted.
    bool IsEncrypted(uint16_t delimiterId = DELIMITER) const;

    // Card types: a stored 27 reads as 28 unless field 0x0020 is 1; a card without a type but
    // with a shortcut source reads as 18. False when the type is unknown.
    bool GetCardType(uint32_t& type) const;
    [[nodiscard]] uint32_t SetCardType(uint32_t type);
    bool IsShortcut() const;
    uint64_t GetShortcutSourceId() const;
    // 1005 when the card is no shortcut.
    [[nodiscard]] uint32_t SetShortcutSourceId(uint64_t id);

    // The type of a card field: its own type when stored, else the card type's definition; 0
    // without a card type.
    [[nodiscard]] uint32_t GetFieldType(uint16_t fieldId) const;
    [[nodiscard]] uint32_t SetFieldType(uint16_t fieldId, uint16_t type);
    bool GetFieldLabel(uint16_t fieldId, wchar_t* buffer, size_t size) const;
    // Null deletes the label.
    [[nodiscard]] uint32_t SetFieldLabel(uint16_t fieldId, const wchar_t* label);
    // The first card field whose type is one of the given ones, or 0.
    uint16_t FindFieldOfTypes(const uint32_t* types, uint32_t count) const;
    // Sets the icon number and drops the custom icon name.
    [[nodiscard]] uint32_t SetIcon(uint16_t number);

    // A new card: end marker, plain delimiter, the card id (a new one for ~0), parent, name (when
    // given), type (unless -1), the new-card display flag, no shortcut source, the protected hash.
    [[nodiscard]] uint32_t CreateCard(const wchar_t* name, uint64_t parentId, int32_t cardType, uint64_t cardId);
    // A copy of a plain source card under a new id, name and parent.
    [[nodiscard]] uint32_t CreateFromRecord(const DDCardRec& source, const wchar_t* name, uint64_t parentId,
                                            uint64_t cardId);
    [[nodiscard]] uint32_t CreateShortcut(const wchar_t* name, uint64_t parentId, uint64_t sourceCardId);

    // The MD5 of the protected fields (after the random block, before the end marker) as 0xC008.
    [[nodiscard]] uint32_t UpdateProtectedHash();
    // Hash, a fresh random block from the platform (1011 when none can be had) and padding.
    [[nodiscard]] uint32_t Protect(Cryptor& cryptor);
    // Pads the end marker so that the words after the delimiter fill whole cipher blocks.
    [[nodiscard]] uint32_t PadProtectedPart(Cryptor& cryptor, uint32_t& padding);
    // Decrypts the protected part with the wallet's cryptor.
    [[nodiscard]] uint32_t Decrypt(WalletDatabase& wallet);
    // Decrypts the protected part; on any failure the record is left exactly as it was.
    [[nodiscard]] uint32_t DecryptWith(Cryptor& cryptor, uint16_t delimiterId = DELIMITER);
    // Brings the protected part to the wanted state; encrypting a plain card protects it first
    // when allowed. On any failure of the cipher the record keeps its plain words.
    [[nodiscard]] uint32_t SetProtection(Cryptor& cryptor, bool encrypted, bool allowProtect,
                                         uint16_t delimiterId = DELIMITER);
    // Encrypts a plain card (protecting it); an encrypted one stays as it is.
    [[nodiscard]] uint32_t EncryptCard(Cryptor& cryptor);

    // Moving the encrypted part between cards of wallets with the same key.
    [[nodiscard]] uint32_t StripEncryptedPart();
    // The words from the delimiter's id to the end; false when there is no delimiter.
    bool GetEncryptedPart(const uint16_t*& start, uint32_t& length) const;
    // Replaces the protected part (every field from number 20 on) by the run, which begins with
    // the delimiter's id.
    [[nodiscard]] uint32_t SetEncryptedPart(const uint16_t* words, uint32_t length);

    // File slots.
    int GetFileState(int slot) const;
    // The stored text; a bare file name of an attachment that is not embedded is taken as a
    // file in the base folder.
    std::wstring GetLinkedFilePath(int slot, const wchar_t* baseFolder) const;
    // The slot's embedded-file section; 0 when it has none.
    uint16_t GetEmbeddedFileId(int slot) const;
    // The raw embedded-file record of the slot (1005 when the slot has none).
    [[nodiscard]] uint32_t GetEmbeddedFileRecord(WalletDatabase& wallet, int slot, ByteBuffer& record) const;
    // Releases the slot's embedded file unless another card or the other slot still uses it;
    // with path the slot's fields are deleted too.
    [[nodiscard]] uint32_t RemoveFileRef(WalletDatabase& wallet, int slot, bool withPath);
    [[nodiscard]] uint32_t RemoveFile(WalletDatabase& wallet, int slot) { return RemoveFileRef(wallet, slot, true); }
    // Embeds the bytes (sharing the wallet's section of the same content when there is one) and
    // names the slot after the file-name part of the name.
    [[nodiscard]] uint32_t EmbedFileData(WalletDatabase& wallet, int slot, const uint8_t* bytes, uint32_t length,
                                         const wchar_t* name, bool encrypt);
    // Refers the slot to a section holding this size and digest, adding the bare 20-byte
    // descriptor as the record when the wallet has none.
    [[nodiscard]] uint32_t AttachEmbeddedRecord(WalletDatabase& wallet, int slot,
                                                const uint8_t descriptor[EMBEDDED_HEAD], const wchar_t* name);
    // Stores a record exactly as another wallet of the same key holds it (head, then the encrypted
    // run), sharing the wallet's section of the same content when there is one.
    [[nodiscard]] uint32_t EmbedStoredRecord(WalletDatabase& wallet, int slot, const ByteBuffer& record,
                                             const wchar_t* name);
    // Mode 1 links the picture to the path (1013 for the attachment); mode 2 embeds the file
    // (2 no such file, 38 empty, 1012 too large, 3 read failure).
    [[nodiscard]] uint32_t SetFileFromPath(WalletDatabase& wallet, int slot, const wchar_t* path, int mode,
                                           const wchar_t* name);
    // The slot's embedded file, decrypted and checked against its head when asked.
    [[nodiscard]] uint32_t ReadEmbeddedFile(WalletDatabase& wallet, int slot, EmbeddedFileBuffer& file,
                                            bool decrypt) const;
    // Re-encrypts the slot's embedded record in place from one key to another.
    [[nodiscard]] uint32_t ReencryptEmbeddedFile(WalletDatabase& wallet, Cryptor& oldCryptor, Cryptor& newCryptor,
                                                 int slot) const;

    // The change waiting for a slot (null when none); applied by ApplyFileChanges.
    const CardFileChange* GetFileChange(int slot) const;
    void SetFileChange(int slot, std::unique_ptr<CardFileChange> change);
    // Applies the attachment's change, then the picture's; each applied change is dropped.
    [[nodiscard]] uint32_t ApplyFileChanges(WalletDatabase& wallet);

    // Field checks: each answers 1004 with the field found, 0 when none, or a walk error.
    [[nodiscard]] uint32_t FindInvalidFieldForShortcut(uint16_t& field) const;
    [[nodiscard]] uint32_t FindInvalidFieldValue(uint16_t& field) const;
    [[nodiscard]] uint32_t FindInvalidFieldMark(uint16_t skipId, uint16_t& field) const;
    // Checks the card (decrypting it first when encrypted); with fix, removable faults are
    // deleted instead of reported.
    [[nodiscard]] uint32_t ValidateCard(WalletDatabase& wallet, bool checkShortcutSource, bool fix, uint16_t& badField);

    // Fields the emergency reset card uses: its special kind (short 7; 0 deletes it), a text of
    // the user's (0x8007) and its pad (binary 0xC007), all in the header.
    static constexpr uint16_t SPECIAL_KIND = 0x0007;
    static constexpr uint16_t USER_TEXT = 0x8007;
    static constexpr uint16_t PAD = 0xC007;
    uint16_t GetSpecialKind() const { return ShortFieldValue(SPECIAL_KIND); }
    [[nodiscard]] uint32_t SetSpecialKind(uint16_t kind) { return SetShortField(SPECIAL_KIND, kind); }
    bool GetUserText(wchar_t* buffer, size_t size) const { return GetCharField(USER_TEXT, buffer, size); }
    [[nodiscard]] uint32_t SetUserText(const wchar_t* text) { return SetCharField(USER_TEXT, text); }
    const uint16_t* GetPad() const { return GetBinaryFieldPtr(PAD); }
    [[nodiscard]] uint32_t SetPad(const uint16_t* block) { return SetBinaryField(PAD, block); }

    static uint16_t sectionFieldOf(int slot) { return slot == SLOT_ATTACHMENT ? ATTACHMENT_SECTION : PICTURE_SECTION; }
    static uint16_t pathFieldOf(int slot) { return slot == SLOT_ATTACHMENT ? ATTACHMENT_PATH : PICTURE_PATH; }

private:
    // Word positions of the protected part: the first word after the delimiter field (0 when
    // there is no delimiter).
    [[nodiscard]] uint32_t protectedStart(uint16_t delimiterId) const;
    [[nodiscard]] uint32_t cipherRun(Cryptor& cryptor, uint16_t delimiterId, bool encrypt, uint32_t padding);
    [[nodiscard]] uint32_t storeEmbeddedRecord(WalletDatabase& wallet, int slot, const ByteBuffer& record,
                                               const wchar_t* name);
    [[nodiscard]] uint32_t referSlotTo(WalletDatabase& wallet, int slot, uint16_t section, const wchar_t* name);

    bool m_readable = false;
    std::unique_ptr<CardFileChange> m_fileChanges[2];
};

} // namespace DBWallet
