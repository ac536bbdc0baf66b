#pragma once
#include "base/ByteBuffer.h"
#include "base/CRefCount.h"
#include "base/FileSystem.h"
#include "sync/cloudwallet/CloudSyncDevice.h"
#include "sync/cloudwallet/CloudWalletHeader.h"
#include "sync/cloudwallet/SbffReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

class sbffWriter;

// The ".cwlt" file a cloud location keeps in place of a wallet: a header, the devices that sync
// with it, and the whole wallet file compressed and encrypted under a key derived from the
// wallet's password bytes. Works on a local file only. Results are 0, 8001-8010, 9001-9006,
// wallet database codes, or a negated platform error number.
class CloudWalletContainer : public cpplib::CRefCount {
public:
    using DeviceList = std::vector<cpplib::TCRefPtr<CloudSyncDevice>>;

    // `newIterations`: the key derivation count of a container this object creates; one read from
    // a file keeps its own.
    explicit CloudWalletContainer(cpplib::TCRefPtr<cpplib::File> file,
                                  uint32_t newIterations = CloudWalletHeader::kDefaultIterations);

    // Reads the container's start, header and device list unless already done. A missing file is
    // a new, empty container. A failed load keeps what was held before.
    int32_t load();

    uint32_t getFormatVersion() const { return m_containerVersion; }
    std::wstring getPasswordHint() const { return m_header ? m_header->getHint() : std::wstring(); }

    int32_t setPassword(const wchar_t* password);
    int32_t unlock(const uint8_t* passwordBytes, uint32_t length);
    int32_t unlockWithKey(const uint8_t* key, uint32_t keyLength, const uint8_t* passwordBytes, uint32_t length);
    // With the built-in password of wallets without one, through the process-wide key cache.
    int32_t unlockWithoutPassword();
    bool hasNoPassword() { return unlockWithoutPassword() == 0; }
    bool isUnlocked() const { return !m_key.empty(); }

    // Writes the wallet in the payload over the target file.
    int32_t extractWallet(const cpplib::TCRefPtr<cpplib::File>& target);
    // Rewrites the container from the local wallet file, re-keying when its password changed.
    int32_t packWallet(const cpplib::TCRefPtr<cpplib::File>& localWallet);
    // Writes device changes back, copying the payload as it is.
    int32_t storeDeviceList();

    DeviceList getDevices() const { return m_devices; }
    int32_t createDevice(const wchar_t* name, uint64_t& id);
    int32_t setDevice(const wchar_t* name, uint64_t id);
    int32_t removeDevice(uint64_t id);
    int32_t getMinDeviceVersions(uint32_t& walletVersion, uint32_t& containerVersion);

    // A stream fault injected by tests: the writer of the next store goes through this.
    using StreamWrapper = cpplib::TCRefPtr<cpplib::FileStream> (*)(const cpplib::TCRefPtr<cpplib::FileStream>&);
    static void setStoreStreamWrapperForTesting(StreamWrapper wrapper);

private:
    int32_t loadIfNeeded() { return m_header ? 0 : load(); }
    int32_t readDevices(sbffReader& reader, DeviceList& devices);
    void updateOwnDevice();
    int32_t writeDevices(sbffWriter& writer, bool onlyReaders) const;
    int32_t rekey(uint32_t keyType, uint32_t rounds, const ByteBuffer& salt, const ByteBuffer& iv,
                  const ByteBuffer& passwordBytes);
    // Writes a new container through `body` into a temporary file beside it, then renames it over.
    template <class Body>
    int32_t replaceContainer(Body body);
    std::wstring containerPath() const;

    cpplib::TCRefPtr<cpplib::File> m_file;
    cpplib::TCRefPtr<sbffReader> m_reader;
    uint32_t m_containerVersion = 1;
    cpplib::TCRefPtr<CloudWalletHeader> m_header;
    DeviceList m_devices;
    std::wstring m_deviceName;
    uint64_t m_deviceId = 0;
    ByteBuffer m_key;
    ByteBuffer m_passwordBytes;
    bool m_changed = false;
    uint32_t m_newIterations;
};

} // namespace Sync
