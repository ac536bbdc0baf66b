#pragma once
#include "base/CRefCount.h"
#include "sync/cloudwallet/SbffTag.h"

#include <cstdint>
#include <string>

namespace Sync {

class sbffReader;
class sbffWriter;

// One device in a cloud wallet's device list: who it is, the newest wallet format and container
// version it reads, and its last write.
class CloudSyncDevice : public cpplib::CRefCount {
public:
    // What this program reads and writes.
    static constexpr uint32_t kOwnWalletVersion = 13;
    static constexpr uint32_t kOwnContainerVersion = 2;

    CloudSyncDevice(uint64_t id = 0, std::wstring name = {}, uint32_t walletVersion = kOwnWalletVersion,
                    uint32_t containerVersion = kOwnContainerVersion, uint64_t changeTime = 0,
                    uint32_t changeVersion = 0);

    uint64_t getId() const { return m_id; }
    std::wstring getName() const { return m_name; }
    uint32_t getWalletVersion() const { return m_walletVersion; }
    uint32_t getContainerVersion() const { return m_containerVersion; }
    uint64_t getChangeTime() const { return m_changeTime; }
    uint32_t getChangeVersion() const { return m_changeVersion; }

    // The fields after a "DEVD" begin the caller has read and skipped, up to the group's end.
    // Sections of a newer writer are skipped.
    int32_t read(sbffReader& reader);
    int32_t write(sbffWriter& writer, const SbffTag& tag) const;

private:
    uint64_t m_id;
    std::wstring m_name;
    uint32_t m_walletVersion;
    uint32_t m_containerVersion;
    uint64_t m_changeTime;
    uint32_t m_changeVersion;
};

} // namespace Sync
