/*
 * Reads and writes one entry of a cloud wallet's device list as a group of tagged fields. read()
 * takes the fields in whatever order they come until the group ends, while write() puts them in a
 * fixed order, so a new field needs its tag handled in both.
 */
#include "sync/cloudwallet/CloudSyncDevice.h"

#include "sync/cloudwallet/SbffReader.h"
#include "sync/cloudwallet/SbffWriter.h"

namespace Sync {

namespace {
constexpr SbffTag kIdTag = sbffTag("DVID");
constexpr SbffTag kNameTag = sbffTag("NAME");
constexpr SbffTag kWalletVersionTag = sbffTag("DBVR");
constexpr SbffTag kDeviceContainerVersionTag = sbffTag("CWVR");
constexpr SbffTag kDeviceChangeTimeTag = sbffTag("CHTM");
constexpr SbffTag kDeviceChangeVersionTag = sbffTag("CHVR");
} // namespace

CloudSyncDevice::CloudSyncDevice(uint64_t id, std::wstring name, uint32_t walletVersion, uint32_t containerVersion,
                                 uint64_t changeTime, uint32_t changeVersion)
    : m_id(id), m_name(std::move(name)), m_walletVersion(walletVersion), m_containerVersion(containerVersion),
      m_changeTime(changeTime), m_changeVersion(changeVersion)
{}

// Overwrites only the fields it meets; one that is missing keeps the value the object had, which
// for a default-constructed device is the constructor's default. A failure part way leaves the
// fields read so far changed.
int32_t CloudSyncDevice::read(sbffReader& reader)
{
    for (;;) {
        SbffTag tag;
        uint32_t type = 0, size = 0;
        if (const int32_t rc = reader.readHeader(tag, type, size))
            return rc;
        // The group's end is a section too, and skipping it leaves the reader at whatever follows
        // this device.
        if (type == kSbffGroupEnd)
            return reader.skip();
        int32_t rc = 0;
        if (tag == kIdTag)
            rc = reader.readU64(m_id);
        else if (tag == kNameTag)
            rc = reader.readText(m_name);
        else if (tag == kDeviceChangeTimeTag)
            rc = reader.readU64(m_changeTime);
        else if (tag == kWalletVersionTag)
            rc = reader.readU32(m_walletVersion);
        else if (tag == kDeviceChangeVersionTag)
            rc = reader.readU32(m_changeVersion);
        else if (tag == kDeviceContainerVersionTag)
            rc = reader.readU32(m_containerVersion);
        else
            rc = reader.skip(); // a field of a newer device must not stop this one from syncing
        if (rc)
            return rc;
    }
}

int32_t CloudSyncDevice::write(sbffWriter& writer, const SbffTag& tag) const
{
    int32_t rc = writer.beginGroup(tag);
    if (!rc)
        rc = writer.putU64(kIdTag, m_id);
    // An empty name is left out, and read() into a device built without a name gives the empty
    // name back.
    if (!rc && !m_name.empty())
        rc = writer.putText(kNameTag, m_name);
    if (!rc)
        rc = writer.putU32(kDeviceContainerVersionTag, m_containerVersion);
    if (!rc)
        rc = writer.putU32(kWalletVersionTag, m_walletVersion);
    if (!rc)
        rc = writer.putU32(kDeviceChangeVersionTag, m_changeVersion);
    if (!rc)
        rc = writer.putU64(kDeviceChangeTimeTag, m_changeTime);
    if (!rc)
        rc = writer.endGroup(tag);
    return rc;
}

} // namespace Sync
