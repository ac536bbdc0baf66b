#pragma once
#include "base/PlatformFactory.h"

// This test program's process platform, registered before anything asks for one. Its crypto
// system is whatever the running test puts there (none at first).
class TestPlatform : public cpplib::PlatformFactory {
public:
    static TestPlatform& instance();

    cpplib::TCRefPtr<cpplib::CryptoSystem> getCryptoSystem() override { return m_crypto; }
    void setCryptoSystem(const cpplib::TCRefPtr<cpplib::CryptoSystem>& crypto) { m_crypto = crypto; }

private:
    cpplib::TCRefPtr<cpplib::CryptoSystem> m_crypto;
};
