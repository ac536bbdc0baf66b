/*
 * Stands in for the platform crypto system by running AES-256-CBC through OpenSSL and counting the
 * calls made on it. createEncryptor hands out an Encryptor holding its own copy of the key, and
 * encrypt and decrypt both go through run, which works in a scratch buffer and copies back over
 * the caller's. Encryptors and their clones write to the one Counters of the system that made
 * them, so that system has to outlive them.
 */
#pragma once
#include "base/CryptoSystem.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

// A platform crypto system whose encryptors follow the platform contract (AES-256-CBC, zero IV,
// PKCS#7, in place) on OpenSSL, and count what is asked of them.
class FakeCryptoSystem : public cpplib::CryptoSystem {
public:
    struct Counters {
        int created = 0;
        int cloned = 0;
        // Goes up in the constructor and down in the destructor, clones included, so it returns to
        // 0 once the last encryptor is released.
        int live = 0;
        int encrypts = 0;
        int decrypts = 0;
    };

    class Encryptor : public cpplib::Encryptor {
    public:
        Encryptor(const uint8_t* key, Counters& counters) : m_counters(counters)
        {
            std::memcpy(m_key, key, 32);
            ++m_counters.live;
        }
        ~Encryptor() override { --m_counters.live; }

        bool encrypt(uint8_t* buffer, uint32_t capacity, uint32_t length, uint32_t* outLength) override
        {
            ++m_counters.encrypts;
            // Padding adds 1 to 16 bytes, so the result is the next multiple of 16 above length:
            // 20 needs 32, and 32 needs 48. The call is already counted when this refuses.
            if (capacity < length / 16 * 16 + 16)
                return false;
            uint32_t produced = 0;
            if (!run(true, buffer, length, produced))
                return false;
            if (outLength)
                *outLength = produced;
            return true;
        }

        bool decrypt(uint8_t* buffer, uint32_t length, uint32_t* outLength) override
        {
            ++m_counters.decrypts;
            uint32_t produced = 0;
            // Removing PKCS#7 padding takes off at least one byte, so a result as long as the
            // input is not a valid decryption.
            if (!run(false, buffer, length, produced) || produced == length)
                return false;
            if (outLength)
                *outLength = produced;
            return true;
        }

        cpplib::TCRefPtr<cpplib::Encryptor> clone() override
        {
            ++m_counters.cloned;
            // A clone counts under cloned and live but not under created.
            return new Encryptor(m_key, m_counters);
        }

        const uint8_t* key() const { return m_key; }

    private:
        bool run(bool encrypting, uint8_t* buffer, uint32_t length, uint32_t& produced)
        {
            const uint8_t iv[16] = {};
            // One spare block holds the padding that encryption adds. The caller's buffer is
            // written only after all three OpenSSL steps succeed, so a failure leaves it as it
            // was.
            std::vector<uint8_t> out(length + 16);
            EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
            int part = 0, last = 0;
            const bool ok = EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, m_key, iv, encrypting ? 1 : 0) &&
                            EVP_CipherUpdate(context, out.data(), &part, buffer, int(length)) &&
                            EVP_CipherFinal_ex(context, out.data() + part, &last);
            EVP_CIPHER_CTX_free(context);
            if (!ok)
                return false;
            produced = uint32_t(part + last);
            std::memcpy(buffer, out.data(), produced);
            return true;
        }

        uint8_t m_key[32];
        Counters& m_counters;
    };

    // Whether createEncryptor hands out encryptors; with false the wallet's own AES is used.
    bool givesEncryptors = true;
    Counters counters;

    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t* key, int keyLength) override
    {
        // A refused request returns null and is not counted in created.
        if (!givesEncryptors || keyLength != 32)
            return nullptr;
        ++counters.created;
        return new Encryptor(key, counters);
    }
    bool probeAesSupport() override { return false; }
    bool isAesAllowed() override { return true; }
    bool getRandomBytes(uint8_t*, int) override { return false; }
    uint32_t getRandom32() override { return 0; }
    int reserved() override { return 0; }
};
