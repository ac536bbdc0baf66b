/*
 * Encrypts and decrypts a buffer in place with AES-256-CBC through OpenSSL. Both public calls
 * check their lengths and leave the work to run, which makes a new cipher context each time. The
 * object keeps its own copy of the key, which its clones copy in turn and its destructor wipes.
 */
#include "base/posix/PosixAesEncryptor.h"

#include "base/SecureWipe.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>

namespace platformlibposix {

namespace {

constexpr uint32_t kBlockSize = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

// Reads exactly 32 bytes, so the key must be at least that long.
PosixAesEncryptor::PosixAesEncryptor(const uint8_t* key) { std::memcpy(m_key, key, kKeySize); }

PosixAesEncryptor::~PosixAesEncryptor() { cpplib::secureWipe(m_key, sizeof m_key); }

bool PosixAesEncryptor::encrypt(uint8_t* buffer, uint32_t capacity, uint32_t length, uint32_t* outLength)
{
    // Padding adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32. The sum is made in 64 bits
    // so that a length near the 32-bit limit cannot wrap.
    const uint64_t padded = (static_cast<uint64_t>(length) / kBlockSize + 1) * kBlockSize;
    if (!buffer || padded > capacity)
        return false;
    uint32_t produced = 0;
    if (!run(true, buffer, length, produced))
        return false;
    if (outLength)
        *outLength = produced;
    return true;
}

// A failure may leave the buffer changed, since blocks are decrypted in place before the padding
// is checked.
bool PosixAesEncryptor::decrypt(uint8_t* buffer, uint32_t length, uint32_t* outLength)
{
    if (!buffer || length == 0 || length % kBlockSize != 0)
        return false;
    uint32_t produced = 0;
    if (!run(false, buffer, length, produced))
        return false;
    if (outLength)
        *outLength = produced;
    return true;
}

cpplib::TCRefPtr<cpplib::Encryptor> PosixAesEncryptor::clone() { return new PosixAesEncryptor(m_key); }

bool PosixAesEncryptor::run(bool encrypting, uint8_t* buffer, uint32_t length, uint32_t& outLength) const
{
    // OpenSSL counts in int; the margin of one block leaves room for the padding.
    if (length > static_cast<uint32_t>(INT_MAX - kBlockSize))
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context)
        return false;
    static constexpr uint8_t kZeroIv[kBlockSize] = {};
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, m_key, kZeroIv, encrypting ? 1 : 0) != 1)
        return false;
    // One update over the whole buffer: OpenSSL allows the output to be the input itself.
    int updated = 0;
    if (EVP_CipherUpdate(context.get(), buffer, &updated, buffer, static_cast<int>(length)) != 1)
        return false;
    int finished = 0;
    // Writes the block held back by the update: encrypting 20 bytes gives 16 there and 16 here, 32
    // in all.
    if (EVP_CipherFinal_ex(context.get(), buffer + updated, &finished) != 1)
        return false;
    outLength = static_cast<uint32_t>(updated + finished);
    return true;
}

} // namespace platformlibposix
