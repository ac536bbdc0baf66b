/*
 * Generates the RC4 key stream from a 256-byte permutation and two indices. setKey must come
 * first; each crypt call then continues where the previous one stopped, so data may be split over
 * calls at will.
 */
#include "walletcrypto/Rc4Context.h"

#include "base/SecureWipe.h"

#include <utility>

void Rc4Context::setKey(const uint8_t* key, size_t keyLength)
{
    if (!key || keyLength == 0) {
        clear();
        return;
    }
    for (int i = 0; i < 256; ++i)
        m_permutation[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // A short key repeats: with 5 bytes, step 7 uses key[2].
        j = uint8_t(j + m_permutation[i] + key[i % keyLength]);
        std::swap(m_permutation[i], m_permutation[j]);
    }
    m_i = m_j = 0;
}

void Rc4Context::crypt(const uint8_t* input, uint8_t* output, size_t length)
{
    for (size_t n = 0; n < length; ++n) {
        m_i = uint8_t(m_i + 1);
        m_j = uint8_t(m_j + m_permutation[m_i]);
        std::swap(m_permutation[m_i], m_permutation[m_j]);
        output[n] = input[n] ^ m_permutation[uint8_t(m_permutation[m_i] + m_permutation[m_j])];
    }
}

void Rc4Context::clear()
{
    cpplib::secureWipe(m_permutation, sizeof m_permutation);
    m_i = m_j = 0;
}
