#pragma once
#include "base/ByteBuffer.h"
#include "walletdb/DDRecord.h"

#include <cstdint>

namespace DBWallet {

// One record of a wallet's key hierarchy (format 13): a wrapped data key, a password key or a
// linked key, tied to another key record by its id. Byte blocks are binary fields of length
// word (bytes / 2) + 1 followed by the bytes; they have an even length.
class DDKeyRecord : public DDRecord {
public:
    static constexpr uint16_t KIND = 0x0002;
    static constexpr uint16_t KEY_RECORD_ID = 0xA001;
    static constexpr uint16_t LINK_ID = 0xA003;
    static constexpr uint16_t SALT = 0xC004;
    static constexpr uint16_t ITERATIONS = 0x4005;
    static constexpr uint16_t KEY_BLOB = 0xC006;
    static constexpr uint16_t KEY_BLOB_2 = 0xC007;

    static constexpr uint16_t KIND_WRAPPED_DATA_KEY = 1;
    static constexpr uint16_t KIND_PASSWORD_KEY = 2;
    static constexpr uint16_t KIND_LINKED_KEY = 3;

    // An empty record owning its words.
    DDKeyRecord() = default;
    // A record over words it does not own: every change is refused until MakeDynamic.
    explicit DDKeyRecord(const uint16_t* words) { AttachRecord(words); }

    uint64_t GetKeyRecordId() const { return LongLongFieldValue(KEY_RECORD_ID); }
    uint16_t GetKind() const { return ShortFieldValue(KIND); }
    uint64_t GetWrappedKeyLinkId() const { return LongLongFieldValue(LINK_ID); }
    uint64_t GetPasswordKeyLinkId() const { return LongLongFieldValue(LINK_ID); }
    uint64_t GetLinkedKeyLinkId() const { return LongLongFieldValue(LINK_ID); }
    [[nodiscard]] uint32_t GetIterations() const { return LongFieldValue(ITERATIONS); }
    // False, the holder emptied, when the record has no such block.
    bool GetKeyBlob(ByteBuffer& bytes) const { return getBytes(KEY_BLOB, bytes); }
    bool GetKeyBlob2(ByteBuffer& bytes) const { return getBytes(KEY_BLOB_2, bytes); }
    bool GetLinkedKeyBlob(ByteBuffer& bytes) const { return getBytes(KEY_BLOB, bytes); }
    bool GetSalt(ByteBuffer& bytes) const { return getBytes(SALT, bytes); }

    // The second byte block is optional (null or empty: none).
    [[nodiscard]] uint32_t InitWrappedKeyRecord(uint64_t id, uint64_t linkId, const ByteBuffer& key,
                                                const ByteBuffer* key2);
    [[nodiscard]] uint32_t InitPasswordKeyRecord(uint64_t id, uint64_t linkId, const ByteBuffer& salt,
                                                 uint32_t iterations);
    [[nodiscard]] uint32_t InitLinkedKeyRecord(uint64_t id, uint64_t linkId, const ByteBuffer& key);

private:
    bool getBytes(uint16_t id, ByteBuffer& bytes) const;
    // 1007 for a block of odd length.
    [[nodiscard]] uint32_t setBytes(uint16_t id, const ByteBuffer& bytes);
};

} // namespace DBWallet
