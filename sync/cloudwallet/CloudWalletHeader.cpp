/*
 * Reads and writes the container's header group, and turns a wallet password into the key that
 * encrypts the payload. That takes two steps: passwordBytesFor makes the wallet's own password
 * bytes, then PBKDF2 stretches those with the salt and iteration count into a 32-byte key. The
 * verifier, which is the password bytes encrypted under that same key, tells whether a key is
 * right. createKey makes salt and verifier, unlockKey and verifyKey check against them, and write
 * stores them for the next read.
 */
#include "sync/cloudwallet/CloudWalletHeader.h"

#include "base/SecureWipe.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/ContainerAes.h"
#include "sync/cloudwallet/SbffReader.h"
#include "sync/cloudwallet/SbffWriter.h"
#include "walletcrypto/PasswordHash.h"
#include "walletcrypto/PasswordVerifier.h"
#include "walletcrypto/Pbkdf2.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Sync {

namespace {

constexpr SbffTag kDbVersionTag = sbffTag("DBVR");
constexpr SbffTag kChangeVersionTag = sbffTag("CHVR");
constexpr SbffTag kChangeTimeTag = sbffTag("CHTM");
constexpr SbffTag kHintTag = sbffTag("HINT");
constexpr SbffTag kCompressionTag = sbffTag("CMPM");
constexpr SbffTag kEncryptionTag = sbffTag("ENCM");
constexpr SbffTag kKeyMethodTag = sbffTag("KEYM");
constexpr SbffTag kIterationsTag = sbffTag("ITER");
constexpr SbffTag kSaltTag = sbffTag("SALT");
constexpr SbffTag kIvecTag = sbffTag("IVEC");
constexpr SbffTag kVerifierTag = sbffTag("PWVD");
constexpr SbffTag kInstanceRoundsTag = sbffTag("INRD");
constexpr SbffTag kInstanceSaltTag = sbffTag("INST");
constexpr SbffTag kInstanceIvTag = sbffTag("INIV");
constexpr SbffTag kNoPasswordTag = sbffTag("NOPW");

constexpr uint32_t kSaltSize = 32;
constexpr uint32_t kRandomPrefix = 16;
constexpr uint32_t kKeyMethodHash = 1;
constexpr uint32_t kKeyMethodKeyRecords = 2;

std::atomic<uint64_t> g_derivations{0};

bool held(const ByteBuffer& buffer) { return buffer.data() && buffer.size() > 0; }

// An empty buffer after asking for a size above 0 means that allocation failed, while size 0 is a
// valid empty field. The field is replaced after the read has succeeded, so an error leaves its
// old bytes.
int32_t readByteField(sbffReader& reader, uint32_t size, ByteBuffer& field)
{
    ByteBuffer bytes(size);
    if (size > 0 && bytes.empty())
        return -ENOMEM;
    if (const int32_t rc = reader.readBytes(bytes.data(), size))
        return rc;
    field = std::move(bytes);
    return 0;
}

// Needed both for counts read from a file and in deriveKey, because setIterations takes a number
// without checking it.
bool inIterationRange(uint32_t count) { return count >= 1 && count <= CloudWalletHeader::kMaxIterations; }

} // namespace

CloudWalletHeader::CloudWalletHeader(uint32_t kind) : m_kind(kind) {}

uint64_t CloudWalletHeader::derivationCount() { return g_derivations.load(); }

// Fields may come in any order, and a repeated one overwrites the earlier value. A field missing
// from the group keeps what the object already holds, so a fresh header ends up with its defaults,
// such as 500,000 iterations.
int32_t CloudWalletHeader::read(sbffReader& reader)
{
    for (;;) {
        SbffTag tag;
        uint32_t type = 0, size = 0;
        if (const int32_t rc = reader.readHeader(tag, type, size))
            return rc;
        if (type == kSbffGroupEnd)
            return reader.skip();
        if (const int32_t rc = readField(reader, tag, size))
            return rc;
    }
}

int32_t CloudWalletHeader::readField(sbffReader& reader, const SbffTag& tag, uint32_t size)
{
    if (tag == kDbVersionTag)
        return reader.readU32(m_dbVersion);
    if (tag == kChangeVersionTag)
        return reader.readU32(m_changeVersion);
    if (tag == kChangeTimeTag)
        return reader.readU64(m_changeTime);
    if (tag == kHintTag)
        return reader.readText(m_hint);
    if (tag == kCompressionTag)
        return reader.readU32(m_compressionMethod);
    if (tag == kEncryptionTag)
        return reader.readU32(m_encryptionMethod);
    if (tag == kKeyMethodTag)
        return reader.readU32(m_keyMethod);
    if (tag == kIterationsTag || tag == kInstanceRoundsTag) {
        // The count is stored before its range is checked, so a header whose read failed is not to
        // be used.
        uint32_t& field = tag == kIterationsTag ? m_iterations : m_instanceRounds;
        if (const int32_t rc = reader.readU32(field))
            return rc;
        return inIterationRange(field) ? 0 : kUnexpectedSection;
    }
    if (tag == kSaltTag)
        return readByteField(reader, size, m_salt);
    if (tag == kIvecTag)
        return readByteField(reader, size, m_ivec);
    if (tag == kVerifierTag)
        return readByteField(reader, size, m_verifier);
    if (tag == kInstanceSaltTag)
        return readByteField(reader, size, m_instanceSalt);
    if (tag == kInstanceIvTag)
        return readByteField(reader, size, m_instanceIv);
    if (tag == kNoPasswordTag) {
        uint32_t value = 0;
        if (const int32_t rc = reader.readU32(value))
            return rc;
        // Other values leave m_noPassword as it was. In a fresh header that is kNoPasswordAbsent,
        // which makes write omit the field.
        if (value == 0 || value == 1)
            m_noPassword = value;
        return 0;
    }
    // A field of a newer writer.
    return reader.skip();
}

// The first failure makes rc skip the remaining calls and is returned with the group left open. An
// empty hint, salt or verifier gets no section at all, so reading the group back leaves that field
// at its default.
int32_t CloudWalletHeader::write(sbffWriter& writer, const SbffTag& tag) const
{
    int32_t rc = writer.beginGroup(tag);
    if (!rc)
        rc = writer.putU32(kDbVersionTag, m_dbVersion);
    if (!rc)
        rc = writer.putU32(kChangeVersionTag, m_changeVersion);
    if (!rc)
        rc = writer.putU64(kChangeTimeTag, m_changeTime);
    if (!rc && !m_hint.empty())
        rc = writer.putText(kHintTag, m_hint);
    if (!rc)
        rc = writer.putU32(kCompressionTag, m_compressionMethod);
    if (!rc)
        rc = writer.putU32(kEncryptionTag, m_encryptionMethod);
    if (!rc)
        rc = writer.putU32(kKeyMethodTag, m_keyMethod);
    if (!rc && held(m_salt))
        rc = writer.putBytes(kSaltTag, m_salt.data(), m_salt.size());
    if (!rc)
        rc = writer.putU32(kIterationsTag, m_iterations);
    if (!rc && held(m_ivec))
        rc = writer.putBytes(kIvecTag, m_ivec.data(), m_ivec.size());
    if (!rc && held(m_verifier))
        rc = writer.putBytes(kVerifierTag, m_verifier.data(), m_verifier.size());
    // With another kind these fields are dropped even when they are set, so setKind has to be
    // right before write.
    if (m_kind == 2) {
        if (!rc && held(m_instanceSalt))
            rc = writer.putBytes(kInstanceSaltTag, m_instanceSalt.data(), m_instanceSalt.size());
        if (!rc)
            rc = writer.putU32(kInstanceRoundsTag, m_instanceRounds);
        if (!rc && held(m_instanceIv))
            rc = writer.putBytes(kInstanceIvTag, m_instanceIv.data(), m_instanceIv.size());
        if (!rc && m_noPassword != kNoPasswordAbsent)
            rc = writer.putU32(kNoPasswordTag, m_noPassword);
    }
    if (!rc)
        rc = writer.endGroup(tag);
    return rc;
}

// The result depends on the key method: a 16-byte hash, or a verifier computed from the instance
// salt, rounds and IV. Those, and the method itself, must be set before the call.
ByteBuffer CloudWalletHeader::passwordBytesFor(const wchar_t* password) const
{
    if (!password)
        return {};
    if (m_keyMethod == kKeyMethodHash) {
        uint8_t hash[16];
        hashWalletPassword(password, hash);
        ByteBuffer bytes(hash, sizeof hash);
        cpplib::secureWipe(hash, sizeof hash);
        return bytes;
    }
    if (m_keyMethod == kKeyMethodKeyRecords) {
        // computePasswordVerifier gets the IV as a bare pointer without a length, so its size has
        // to be checked here.
        if (m_instanceIv.size() != kVerifierBlockSize || !held(m_instanceSalt))
            return {};
        uint8_t key[kPasswordKeySize];
        uint8_t verifier[kVerifierSize];
        const bool made = computePasswordVerifier(password, m_instanceRounds, m_instanceSalt.data(),
                                                  m_instanceSalt.size(), m_instanceIv.data(), key, verifier);
        ByteBuffer bytes = made ? ByteBuffer(verifier, sizeof verifier) : ByteBuffer();
        // The key is a by-product that is not returned. Both stack arrays are wiped whether or not
        // the computation succeeded.
        cpplib::secureWipe(key, sizeof key);
        cpplib::secureWipe(verifier, sizeof verifier);
        return bytes;
    }
    return {};
}

// The salt is a parameter so that createKey can try a new one while m_salt stays untouched.
// HMAC-SHA1 yields 20 bytes, so a 32-byte key takes two output blocks: 500,000 iterations cost a
// million HMAC computations.
ByteBuffer CloudWalletHeader::deriveKey(const uint8_t* passwordBytes, uint32_t length, const ByteBuffer& salt) const
{
    ByteBuffer key(kKeySize);
    if (key.empty() || !inIterationRange(m_iterations))
        return {};
    g_derivations.fetch_add(1);
    if (pbkdf2HmacSha1(passwordBytes, length, salt.data(), salt.size(), key.data(), kKeySize, m_iterations) != 0)
        return {};
    return key;
}

// Wrong password bytes show up only after the full derivation, when the verifier is checked. A
// caller that already holds a key can call verifyKey directly and save that cost.
ByteBuffer CloudWalletHeader::unlockKey(const uint8_t* passwordBytes, uint32_t length) const
{
    ByteBuffer key = deriveKey(passwordBytes, length, m_salt);
    if (key.empty() || !verifyKey(key.data(), key.size(), passwordBytes, length))
        return {};
    return key;
}

bool CloudWalletHeader::verifyKey(const uint8_t* key, uint32_t keyLength, const uint8_t* passwordBytes,
                                  uint32_t length) const
{
    // The sum is made in 64 bits: a length of 0xFFFFFFF8 plus 16 would wrap to 8 in 32 bits and
    // pass.
    if (!key || keyLength != kKeySize || m_verifier.size() < kRandomPrefix + uint64_t(length))
        return false;
    // containerDecrypt works in place, so it gets a separate buffer; m_verifier has to stay
    // encrypted for write.
    ByteBuffer plain(m_verifier);
    if (plain.empty())
        return false;
    uint32_t produced = 0;
    if (!containerDecrypt(key, plain.data(), plain.size(), produced) || produced < kRandomPrefix + length)
        return false;
    // The 16 random bytes in front carry no information and are skipped. With length 0
    // passwordBytes may be null, which memcmp must not be given.
    return length == 0 || std::memcmp(plain.data() + kRandomPrefix, passwordBytes, length) == 0;
}

// Uses the current m_iterations, so setIterations has to come first; changing the count afterwards
// would make the stored verifier useless for the same password bytes.
ByteBuffer CloudWalletHeader::createKey(const uint8_t* passwordBytes, uint32_t length)
{
    ByteBuffer salt(kSaltSize);
    if (salt.empty() || !containerRandomBytes(salt.data(), kSaltSize))
        return {};
    ByteBuffer key = deriveKey(passwordBytes, length, salt);
    if (key.empty())
        return {};
    // Room for the random prefix, the password bytes and the padding. 16 password bytes give 48:
    // 16 random, 16 password and a full padding block. 20 give 48 too, with 12 bytes of padding.
    const uint32_t capacity = length / 16 * 16 + 2 * kRandomPrefix;
    ByteBuffer verifier(capacity);
    if (verifier.empty() || !containerRandomBytes(verifier.data(), kRandomPrefix))
        return {};
    if (length > 0)
        std::memcpy(verifier.data() + kRandomPrefix, passwordBytes, length);
    uint32_t produced = 0;
    if (!containerEncrypt(key.data(), verifier.data(), kRandomPrefix + length, capacity, produced) ||
        produced != capacity)
        return {};
    // Salt and verifier belong together, so they are set at the end, when nothing can fail any
    // more.
    m_salt = std::move(salt);
    m_verifier = std::move(verifier);
    return key;
}

} // namespace Sync
