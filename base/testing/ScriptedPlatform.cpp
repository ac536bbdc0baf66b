/*
 * Puts a settable clock and random source in front of the real platform's. Clock and Crypto each
 * hold the real system and forward to it, except that nowSeconds and getRandomBytes consult a
 * setting first. The setters change that setting in the one Clock and the one Crypto made by the
 * constructor, so code that fetched either system earlier sees the change too. An atomic and a
 * mutex guard the settings against use from several threads.
 */
#include "base/testing/ScriptedPlatform.h"

#include <atomic>
#include <mutex>

namespace kestrintesting {

// Only nowSeconds can be fixed. The other readings follow the real clock, so they do not agree
// with a fixed time.
class ScriptedPlatform::Clock : public cpplib::TimeSystem {
public:
    explicit Clock(cpplib::TCRefPtr<cpplib::TimeSystem> system) : m_system(std::move(system)) {}

    void now(uint64_t& time) override { m_system->now(time); }
    void nowLocal(uint64_t& time) override { m_system->nowLocal(time); }
    uint32_t nowSeconds() override
    {
        // Loaded once: with two loads, a reset to 0 between the check and the return would hand
        // out 0 as the time.
        const uint32_t fixed = m_fixed.load();
        return fixed ? fixed : m_system->nowSeconds();
    }
    uint32_t nowLocalSeconds() override { return m_system->nowLocalSeconds(); }
    void nowFields(int fields[8], bool utc) override { m_system->nowFields(fields, utc); }
    void formatDate(const uint64_t& time, wchar_t* buffer, int size, bool withTime, bool toLocal) override
    {
        m_system->formatDate(time, buffer, size, withTime, toLocal);
    }

    std::atomic<uint32_t> m_fixed{0};

private:
    cpplib::TCRefPtr<cpplib::TimeSystem> m_system;
};

// The mode governs getRandomBytes alone; getRandom32 and the encryptors come from the real system
// in every mode.
class ScriptedPlatform::Crypto : public cpplib::CryptoSystem {
public:
    enum class Mode { System, Fail, Script };

    explicit Crypto(cpplib::TCRefPtr<cpplib::CryptoSystem> system) : m_system(std::move(system)) {}

    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t* key, int keyLength) override
    {
        return m_system->createEncryptor(key, keyLength);
    }
    bool probeAesSupport() override { return m_system->probeAesSupport(); }
    bool isAesAllowed() override { return m_system->isAesAllowed(); }
    bool getRandomBytes(uint8_t* buffer, int count) override
    {
        // Held during the whole fill, so that set cannot replace the script halfway through a
        // copy.
        std::lock_guard guard(m_lock);
        switch (m_mode) {
        case Mode::System: return m_system->getRandomBytes(buffer, count);
        case Mode::Fail: return false;
        case Mode::Script:
            // No position is kept between calls, so each starts at the script's first byte. The
            // script 1, 2, 3 fills five bytes with 1, 2, 3, 1, 2, and the next call begins with 1
            // again. An empty script gives zeros.
            for (int i = 0; i < count; ++i)
                buffer[i] = m_script.empty() ? 0 : m_script[size_t(i) % m_script.size()];
            return true;
        }
        return false;
    }
    uint32_t getRandom32() override { return m_system->getRandom32(); }
    int reserved() override { return m_system->reserved(); }

    // Leaving out the script clears the earlier one.
    void set(Mode mode, std::vector<uint8_t> script = {})
    {
        std::lock_guard guard(m_lock);
        m_mode = mode;
        m_script = std::move(script);
    }

private:
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_system;
    std::mutex m_lock;
    Mode m_mode = Mode::System;
    std::vector<uint8_t> m_script;
};

// The wrappers ask m_posix for its systems, so it must stay declared before them: members are
// initialised in the order of declaration.
ScriptedPlatform::ScriptedPlatform()
    : m_clock(new Clock(m_posix.getTimeSystem())), m_crypto(new Crypto(m_posix.getCryptoSystem()))
{}

ScriptedPlatform::~ScriptedPlatform() = default;

void ScriptedPlatform::setNowSeconds(uint32_t seconds) { m_clock->m_fixed = seconds; }
void ScriptedPlatform::useSystemRandomBytes() { m_crypto->set(Crypto::Mode::System); }
void ScriptedPlatform::failRandomBytes() { m_crypto->set(Crypto::Mode::Fail); }
void ScriptedPlatform::scriptRandomBytes(const std::vector<uint8_t>& bytes)
{
    m_crypto->set(Crypto::Mode::Script, bytes);
}

cpplib::TCRefPtr<cpplib::TimeSystem> ScriptedPlatform::getTimeSystem() { return m_clock.get(); }
cpplib::TCRefPtr<cpplib::CryptoSystem> ScriptedPlatform::getCryptoSystem() { return m_crypto.get(); }

} // namespace kestrintesting
