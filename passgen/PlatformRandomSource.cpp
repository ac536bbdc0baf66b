/*
 * Hands out random words one by one from a block of 32, refilled from the platform's crypto
 * service when it is used up.
 */
#include "passgen/PlatformRandomSource.h"

#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"

#include <utility>

namespace passgen {

namespace {
cpplib::TCRefPtr<cpplib::CryptoSystem> platformCrypto()
{
    cpplib::PlatformFactory* platform = GetPlatform();
    return platform ? platform->getCryptoSystem() : nullptr;
}
} // namespace

PlatformRandomSource::PlatformRandomSource() : m_crypto(platformCrypto()) {}

PlatformRandomSource::PlatformRandomSource(cpplib::TCRefPtr<cpplib::CryptoSystem> crypto) : m_crypto(std::move(crypto))
{}

PlatformRandomSource::~PlatformRandomSource() { cpplib::secureWipe(m_block.data(), sizeof m_block); }

bool PlatformRandomSource::nextWord(uint32_t& word)
{
    // True on the first call too, since m_next starts at the end. A failed refill leaves it there,
    // so the next call tries again and no word is given twice.
    if (m_next == m_block.size()) {
        if (!m_crypto ||
            !m_crypto->getRandomBytes(reinterpret_cast<uint8_t*>(m_block.data()), static_cast<int>(sizeof m_block)))
            return false;
        m_next = 0;
    }
    word = m_block[m_next++];
    return true;
}

} // namespace passgen
