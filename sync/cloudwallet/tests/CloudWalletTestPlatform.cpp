// The process platform of the cloud wallet tests: the Linux platform, with random bytes a test
// can take away or script. It is registered before any test asks for a platform.
#include "CloudWalletTestSupport.h"
#include "base/posix/PosixPlatform.h"

#include <mutex>

namespace {

enum class RandomMode { System, Fail, Script };

class ScriptableCrypto : public cpplib::CryptoSystem {
public:
    explicit ScriptableCrypto(cpplib::TCRefPtr<cpplib::CryptoSystem> system) : m_system(std::move(system)) {}

    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t* key, int keyLength) override
    {
        return m_system->createEncryptor(key, keyLength);
    }
    bool probeAesSupport() override { return m_system->probeAesSupport(); }
    bool isAesAllowed() override { return m_system->isAesAllowed(); }
    bool getRandomBytes(uint8_t* buffer, int count) override
    {
        std::lock_guard guard(m_lock);
        switch (m_mode) {
        case RandomMode::System:
            return m_system->getRandomBytes(buffer, count);
        case RandomMode::Fail:
            return false;
        case RandomMode::Script:
            for (int i = 0; i < count; ++i)
                buffer[i] = m_script.empty() ? 0 : m_script[size_t(i) % m_script.size()];
            return true;
        }
        return false;
    }
    uint32_t getRandom32() override { return m_system->getRandom32(); }
    int reserved() override { return m_system->reserved(); }

    void set(RandomMode mode, cloudwallettest::Bytes script = {})
    {
        std::lock_guard guard(m_lock);
        m_mode = mode;
        m_script = std::move(script);
    }

private:
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_system;
    std::mutex m_lock;
    RandomMode m_mode = RandomMode::System;
    cloudwallettest::Bytes m_script;
};

class CloudWalletTestPlatform : public cpplib::PlatformFactory {
public:
    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return m_posix.getFileSystem(); }
    cpplib::TCRefPtr<cpplib::TimeSystem> getTimeSystem() override { return m_posix.getTimeSystem(); }
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override { return m_posix.getThreadSystem(); }
    cpplib::TCRefPtr<cpplib::IPCSystem> getIPCSystem() override { return m_posix.getIPCSystem(); }
    cpplib::TCRefPtr<cpplib::CryptoSystem> getCryptoSystem() override { return m_crypto; }
    cpplib::TCRefPtr<cpplib::DebugLogger> getDebugLogger() override { return m_posix.getDebugLogger(); }
    cpplib::TCRefPtr<cpplib::CharSystem> getCharSystem() override { return m_posix.getCharSystem(); }
    cpplib::TCRefPtr<cpplib::DebugFlagSystem> getDebugFlagSystem() override { return m_posix.getDebugFlagSystem(); }
    cpplib::TCRefPtr<cpplib::SettingsSystem> getSettingsSystem() override { return m_posix.getSettingsSystem(); }
    cpplib::TCRefPtr<cpplib::ResourceSystem> getResourceSystem() override { return m_posix.getResourceSystem(); }
    cpplib::TCRefPtr<cpplib::FolderSystem> getFolderSystem() override { return m_posix.getFolderSystem(); }
    cpplib::TCRefPtr<cpplib::TestSystem> getTestSystem() override { return m_posix.getTestSystem(); }

    ScriptableCrypto& crypto() { return *m_crypto; }

private:
    // Made after this platform registered itself, so it stays unregistered and only serves.
    platformlibposix::PosixPlatform m_posix;
    cpplib::TCRefPtr<ScriptableCrypto> m_crypto = new ScriptableCrypto(m_posix.getCryptoSystem());
};

CloudWalletTestPlatform g_platform;

} // namespace

namespace cloudwallettest {

void useSystemRandomBytes() { g_platform.crypto().set(RandomMode::System); }
void failRandomBytes() { g_platform.crypto().set(RandomMode::Fail); }
void scriptRandomBytes(const Bytes& bytes) { g_platform.crypto().set(RandomMode::Script, bytes); }

} // namespace cloudwallettest
