/*
 * Keeps the container's list of syncing devices: parses it from the file, writes it back and edits
 * it in memory. The public calls load the container first if needed, then work on memory alone, so
 * the file stays as it was until the list is written. setDevice merely remembers this device's
 * identity; updateOwnDevice turns that into a list entry, so it has to run before writeDevices for
 * the entry to reach the file.
 */
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/cloudwallet/ContainerAes.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <algorithm>

namespace Sync {

namespace {
constexpr SbffTag kDeviceListTag = sbffTag("DEVS");
constexpr SbffTag kDeviceTag = sbffTag("DEVD");
} // namespace

// Expects the reader at the list's begin section and leaves it past the end section. Devices are
// appended as they are read, so after an error the list passed in may hold part of them.
int32_t CloudWalletContainer::readDevices(sbffReader& reader, DeviceList& devices)
{
    SbffTag tag;
    uint32_t type = 0, size = 0;
    if (const int32_t rc = reader.readHeader(tag, type, size))
        return rc;
    if (tag != kDeviceListTag)
        return kUnexpectedSection;
    if (const int32_t rc = reader.skip())
        return rc;
    for (;;) {
        if (const int32_t rc = reader.readHeader(tag, type, size))
            return rc;
        if (type == kSbffGroupEnd)
            return reader.skip();
        if (tag != kDeviceTag)
            return kUnexpectedSection;
        if (const int32_t rc = reader.skip())
            return rc;
        cpplib::TCRefPtr<CloudSyncDevice> device = new CloudSyncDevice;
        if (const int32_t rc = device->read(reader))
            return rc;
        devices.push_back(device);
    }
}

// Replaces this device's entry, if there is one, so that it carries this program's versions. The
// change time and version come from m_header, which must be loaded and already updated. Id 0 means
// that no device is set.
void CloudWalletContainer::updateOwnDevice()
{
    if (m_deviceId == 0)
        return;
    const auto own = std::find_if(m_devices.begin(), m_devices.end(),
                                  [this](const auto& device) { return device->getId() == m_deviceId; });
    if (own != m_devices.end())
        m_devices.erase(own);
    m_devices.push_back(new CloudSyncDevice(m_deviceId, m_deviceName, CloudSyncDevice::kOwnWalletVersion,
                                            CloudSyncDevice::kOwnContainerVersion, m_header->getChangeTime(),
                                            m_header->getChangeVersion()));
}

int32_t CloudWalletContainer::writeDevices(sbffWriter& writer, bool onlyReaders) const
{
    if (const int32_t rc = writer.beginGroup(kDeviceListTag))
        return rc;
    // Versions compare as signed numbers: with a header at 13, a device at 12 is left out, and so
    // is one storing 0xFFFFFFFF, which counts as -1. The list in memory keeps them.
    for (const auto& device : m_devices) {
        // A device that cannot read the file being written is left out of it.
        if (onlyReaders && (int32_t(device->getWalletVersion()) < int32_t(m_header->getDbVersion()) ||
                            int32_t(device->getContainerVersion()) < int32_t(m_containerVersion)))
            continue;
        if (const int32_t rc = device->write(writer, kDeviceTag))
            return rc;
    }
    return writer.endGroup(kDeviceListTag);
}

int32_t CloudWalletContainer::createDevice(const wchar_t* name, uint64_t& id)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    uint8_t bytes[8];
    if (!containerRandomBytes(bytes, sizeof bytes))
        return kNoRandomBytes;
    // The first random byte becomes the lowest one: 01 02 followed by six zero bytes gives 0x0201.
    uint64_t newId = 0;
    for (int i = 7; i >= 0; --i)
        newId = newId << 8 | bytes[i];
    if (const int32_t rc = setDevice(name, newId))
        return rc;
    id = newId;
    return 0;
}

int32_t CloudWalletContainer::setDevice(const wchar_t* name, uint64_t id)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    m_deviceName = name ? name : L"";
    m_deviceId = id;
    m_changed = true;
    return 0;
}

int32_t CloudWalletContainer::removeDevice(uint64_t id)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    // Forgetting the identity keeps updateOwnDevice from adding the removed device again.
    if (id == m_deviceId) {
        m_deviceId = 0;
        m_deviceName.clear();
    }
    const auto found =
        std::find_if(m_devices.begin(), m_devices.end(), [id](const auto& device) { return device->getId() == id; });
    if (found != m_devices.end()) {
        m_devices.erase(found);
        m_changed = true;
    }
    return 0;
}

int32_t CloudWalletContainer::getMinDeviceVersions(uint32_t& walletVersion, uint32_t& containerVersion)
{
    if (const int32_t rc = loadIfNeeded())
        return rc;
    // Starting from this program's own versions caps the result and answers for an empty list.
    int32_t wallet = CloudSyncDevice::kOwnWalletVersion, container = CloudSyncDevice::kOwnContainerVersion;
    for (const auto& device : m_devices) {
        // This device's stored entry may be outdated; updateOwnDevice replaces it, so it must not
        // lower the minimum.
        if (m_deviceId != 0 && device->getId() == m_deviceId)
            continue;
        wallet = std::min(wallet, int32_t(device->getWalletVersion()));
        container = std::min(container, int32_t(device->getContainerVersion()));
    }
    walletVersion = uint32_t(wallet);
    containerVersion = uint32_t(container);
    return 0;
}

} // namespace Sync
