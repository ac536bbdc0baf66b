#pragma once
#include "sync/locations/RunTargets.h"
#include "synclocations/phone/FtpWalletView.h"
#include "synclocations/phone/PhoneFamily.h"

#include <string>

namespace Sync {

class MessageBoxes;

// A wallet on a phone or tablet: an FTP view whose address is found when first needed, by the
// device's service id: among the devices the run's finder announces, at the address stored with the
// device's target in the run's set-up (when a probe confirms it), then at addresses the user types. The greeting tells
// the app's database version; apps too old are refused.
class PhoneWalletView : public FtpWalletView {
public:
    PhoneWalletView(PhoneFamily family, const std::wstring& location, const std::wstring& credentials,
                    const std::wstring& fileName, const std::wstring& displayName, MessageBoxes* messageBoxes,
                    RunTargets run);
    ~PhoneWalletView() override;

    bool matches(const std::wstring& location, const std::wstring& fileName) const
    {
        return location == m_location && fileName == m_fileName;
    }
    const std::wstring& getLocation() const { return m_location; }
    PhoneFamily family() const { return m_family; }
    uint32_t deviceDbVersion() const { return m_deviceDbVersion; }

    bool isIPhone() override { return m_family == PhoneFamily::IPhone; }
    bool isAndroidWireless() override { return m_family == PhoneFamily::Android; }
    // The device's own app writes the wallet too, and keeps no copy marks.
    bool hasWritersWithoutMarks() override { return true; }

    // What to check when the wallet on the device cannot be reached: a device has no path to get
    // wrong, so the folders' advice does not fit it.
    std::wstring getLocationDetail() override;
    // Finds the device (once); throws SyncExceptionEx 179 when it cannot be found.
    SyncUrl& getUrl() override;
    // As the FTP view's, with a refused log-in as 177 ("remove this device") and 99 as 174.
    CURL* connect() override;
    // The sync password is missing because the keyring did not keep or give it: the device is not asked
    // (its refusal would read as a pairing to redo), and the wallet there is unreachable for that.
    void setKeyringWithheldPassword() { m_keyringWithheldPassword = true; }

protected:
    void onGreeting(const char* line, size_t length) override;
    void beforeDownload() override { m_deviceDbVersion = 0; }
    // Throws 60 when the app's database version is not one this program syncs with.
    void afterDownload() override;
    std::wstring remoteFileName() override { return m_fileName; }

private:
    // The device's host and port; false when the user gave up or cannot be asked.
    bool findDevice(std::wstring& host, uint32_t& port);
    bool acceptsVersion() const;

    PhoneFamily m_family;
    std::wstring m_location;
    std::wstring m_credentials;
    std::wstring m_fileName;
    MessageBoxes* m_messageBoxes;
    RunTargets m_run;
    uint32_t m_deviceDbVersion = 0;
    bool m_keyringWithheldPassword = false;
};

// The iPhone and iPad app's wallets.
class IPhoneWalletView : public PhoneWalletView {
public:
    IPhoneWalletView(const std::wstring& location, const std::wstring& credentials, const std::wstring& fileName,
                     const std::wstring& displayName, MessageBoxes* messageBoxes, RunTargets run)
        : PhoneWalletView(PhoneFamily::IPhone, location, credentials, fileName, displayName, messageBoxes,
                          std::move(run))
    {}
};

// The Android app's wallets.
class AndroidWirelessWalletView : public PhoneWalletView {
public:
    AndroidWirelessWalletView(const std::wstring& location, const std::wstring& credentials,
                              const std::wstring& fileName, const std::wstring& displayName, MessageBoxes* messageBoxes,
                              RunTargets run)
        : PhoneWalletView(PhoneFamily::Android, location, credentials, fileName, displayName, messageBoxes,
                          std::move(run))
    {}
};

// The host of a phone's address as it goes into a URL: an IPv6 address in brackets (added when
// missing) with the zone separator escaped ("fe80::1%en0" gives "[fe80::1%25en0]").
std::wstring phoneUrlHost(const std::wstring& host);
// The file name as it goes into a phone's address ("%" "/" ":" "@" escaped).
std::wstring phoneUrlFileName(const std::wstring& fileName);

} // namespace Sync
