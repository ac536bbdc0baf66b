#include "base/posix/PosixCryptoSystem.h"

#include "base/posix/PosixAesEncryptor.h"

#include <cerrno>
#include <sys/random.h>

namespace platformlibposix {

namespace {

// The core may use the platform encryptor in place of its own AES only where the platform says
// it is accelerated; this platform makes no such promise.
bool platformAesProbe() { return false; }

} // namespace

cpplib::TCRefPtr<cpplib::Encryptor> PosixCryptoSystem::createEncryptor(const uint8_t* key, int keyLength)
{
    if (!key || keyLength != PosixAesEncryptor::kKeySize)
        return nullptr;
    return new PosixAesEncryptor(key);
}

bool PosixCryptoSystem::probeAesSupport()
{
    if (!m_asked.load()) {
        m_aesSupported = platformAesProbe();
        m_asked = true;
    }
    return m_aesSupported;
}

bool PosixCryptoSystem::getRandomBytes(uint8_t* buffer, int count)
{
    if (count <= 0)
        return true;
    if (!buffer)
        return false;
    size_t filled = 0;
    while (filled < static_cast<size_t>(count)) {
        const ssize_t got = getrandom(buffer + filled, static_cast<size_t>(count) - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

uint32_t PosixCryptoSystem::getRandom32()
{
    uint32_t value = 0;
    getRandomBytes(reinterpret_cast<uint8_t*>(&value), sizeof value);
    return value;
}

} // namespace platformlibposix
