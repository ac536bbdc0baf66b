#pragma once
#include "base/PlatformFactory.h"
#include "base/posix/PosixPlatform.h"

#include <cstdint>
#include <vector>

namespace kestrintesting {

// The Linux platform with a clock and random bytes a test can set: the time in seconds can be
// fixed, and random bytes can be taken away or scripted (the script repeats). Everything else is
// the real platform's. When it is the first platform made, it becomes the process platform.
class ScriptedPlatform : public cpplib::PlatformFactory {
public:
    ScriptedPlatform();
    ~ScriptedPlatform();

    // Seconds since 1970 from now on; 0 gives the real clock back.
    void setNowSeconds(uint32_t seconds);
    void useSystemRandomBytes();
    void failRandomBytes();
    void scriptRandomBytes(const std::vector<uint8_t>& bytes);

    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return m_posix.getFileSystem(); }
    cpplib::TCRefPtr<cpplib::TimeSystem> getTimeSystem() override;
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override { return m_posix.getThreadSystem(); }
    cpplib::TCRefPtr<cpplib::IPCSystem> getIPCSystem() override { return m_posix.getIPCSystem(); }
    cpplib::TCRefPtr<cpplib::CryptoSystem> getCryptoSystem() override;
    cpplib::TCRefPtr<cpplib::DebugLogger> getDebugLogger() override { return m_posix.getDebugLogger(); }
    cpplib::TCRefPtr<cpplib::CharSystem> getCharSystem() override { return m_posix.getCharSystem(); }
    cpplib::TCRefPtr<cpplib::DebugFlagSystem> getDebugFlagSystem() override { return m_posix.getDebugFlagSystem(); }
    cpplib::TCRefPtr<cpplib::SettingsSystem> getSettingsSystem() override { return m_posix.getSettingsSystem(); }
    cpplib::TCRefPtr<cpplib::ResourceSystem> getResourceSystem() override { return m_posix.getResourceSystem(); }
    cpplib::TCRefPtr<cpplib::FolderSystem> getFolderSystem() override { return m_posix.getFolderSystem(); }
    cpplib::TCRefPtr<cpplib::TestSystem> getTestSystem() override { return m_posix.getTestSystem(); }

private:
    class Clock;
    class Crypto;

    // Made after this platform, so it never registers itself; it only serves.
    platformlibposix::PosixPlatform m_posix;
    cpplib::TCRefPtr<Clock> m_clock;
    cpplib::TCRefPtr<Crypto> m_crypto;
};

} // namespace kestrintesting
