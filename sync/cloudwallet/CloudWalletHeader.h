#pragma once
#include "base/ByteBuffer.h"
#include "base/CRefCount.h"
#include "sync/cloudwallet/SbffTag.h"

#include <cstdint>
#include <string>

namespace Sync {

class sbffReader;
class sbffWriter;

// The "HEDR" group of a cloud wallet file: the payload's wallet format, the change count and
// time, the password hint, and what turns the wallet's password bytes into the container key.
class CloudWalletHeader : public cpplib::CRefCount {
public:
    static constexpr uint32_t kNoPasswordAbsent = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultIterations = 500000;
    static constexpr uint32_t kDefaultInstanceRounds = 20000;
    // Counts beyond this would keep the sync thread deriving a key for hours.
    static constexpr uint32_t kMaxIterations = 10000000;
    static constexpr uint32_t kKeySize = 32;

    explicit CloudWalletHeader(uint32_t kind);

    // Reads the fields after the group's begin section (already read and skipped), up to and
    // including its end section. An ITER or INRD outside 1 to 10,000,000 is 8001.
    int32_t read(sbffReader& reader);
    int32_t write(sbffWriter& writer, const SbffTag& tag) const;

    uint32_t getKind() const { return m_kind; }
    void setKind(uint32_t kind) { m_kind = kind; }
    uint32_t getDbVersion() const { return m_dbVersion; }
    void setDbVersion(uint32_t version) { m_dbVersion = version; }
    uint32_t getChangeVersion() const { return m_changeVersion; }
    void setChangeVersion(uint32_t version) { m_changeVersion = version; }
    uint64_t getChangeTime() const { return m_changeTime; }
    void setChangeTime(uint64_t time) { m_changeTime = time; }
    std::wstring getHint() const { return m_hint; }
    void setHint(const wchar_t* hint) { m_hint = hint ? hint : L""; }
    uint32_t getKeyMethod() const { return m_keyMethod; }
    void setKeyMethod(uint32_t method) { m_keyMethod = method; }
    uint32_t getIterations() const { return m_iterations; }
    void setIterations(uint32_t iterations) { m_iterations = iterations; }
    uint32_t getInstanceRounds() const { return m_instanceRounds; }
    void setInstanceRounds(uint32_t rounds) { m_instanceRounds = rounds; }
    void setInstanceSalt(const ByteBuffer& salt) { ByteBuffer::assign(m_instanceSalt, salt); }
    void setInstanceIv(const ByteBuffer& iv) { ByteBuffer::assign(m_instanceIv, iv); }
    uint32_t getNoPassword() const { return m_noPassword; }
    void setNoPassword(uint32_t value) { m_noPassword = value; }
    const ByteBuffer& getSalt() const { return m_salt; }
    const ByteBuffer& getVerifier() const { return m_verifier; }

    // The wallet's password bytes for this header's key method; empty when none can be made.
    ByteBuffer passwordBytesFor(const wchar_t* password) const;
    // The 32-byte container key when the bytes match the verifier, else empty.
    ByteBuffer unlockKey(const uint8_t* passwordBytes, uint32_t length) const;
    bool verifyKey(const uint8_t* key, uint32_t keyLength, const uint8_t* passwordBytes, uint32_t length) const;
    // A new salt and verifier for these bytes; the new key, or empty (header unchanged).
    ByteBuffer createKey(const uint8_t* passwordBytes, uint32_t length);

    // Counts key derivations, so tests can tell a cached unlock from a derived one.
    static uint64_t derivationCount();

private:
    int32_t readField(sbffReader& reader, const SbffTag& tag, uint32_t size);
    ByteBuffer deriveKey(const uint8_t* passwordBytes, uint32_t length, const ByteBuffer& salt) const;

    uint32_t m_kind;
    uint32_t m_dbVersion = 13;
    uint32_t m_changeVersion = 0;
    uint64_t m_changeTime = 0;
    std::wstring m_hint;
    uint32_t m_compressionMethod = 1;
    uint32_t m_encryptionMethod = 1;
    uint32_t m_keyMethod = 1;
    uint32_t m_iterations = kDefaultIterations;
    ByteBuffer m_salt;
    ByteBuffer m_ivec;
    ByteBuffer m_verifier;
    uint32_t m_instanceRounds = kDefaultInstanceRounds;
    ByteBuffer m_instanceSalt;
    ByteBuffer m_instanceIv;
    uint32_t m_noPassword = kNoPasswordAbsent;
};

} // namespace Sync
