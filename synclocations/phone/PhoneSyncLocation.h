#pragma once
#include "sync/SyncLocation.h"
#include "synclocations/phone/PhoneFamily.h"

#include <string>

namespace Sync {

// A paired phone or tablet as the sync run drives it: its service id (the location), its name and
// the sync log-in the device gave at pairing. Its views are the phone views of PhoneWalletView.h.
class PhoneSyncLocation : public SyncLocation {
public:
    PhoneSyncLocation(uint32_t kind, PhoneFamily family, const wchar_t* name, const wchar_t* location);
    PhoneSyncLocation(const PhoneSyncLocation& other);
    ~PhoneSyncLocation() override;

    const std::wstring& getUser() const { return m_user; }
    const std::wstring& getPassword() const { return m_password; }
    // Null is stored as the empty string.
    void setUser(const wchar_t* user);
    void setPassword(const wchar_t* password);
    PhoneFamily family() const { return m_family; }

    // A view of the wallet of the path's file name on the device, found through the run's targets.
    std::unique_ptr<WalletView> createWalletView(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                 const RunLocations& run, Log& log) override;
    // A view of this family, of this device and of the path's file name.
    bool ownsWalletView(WalletView* walletView, const std::wstring& walletPath) override;
    // A view of this family and of this device.
    bool isWalletViewInLocation(WalletView* walletView) override;

private:
    PhoneFamily m_family;
    std::wstring m_user;
    std::wstring m_password;
};

// An iPhone or iPad (kind 3).
class iPhoneSyncLocation : public PhoneSyncLocation {
public:
    iPhoneSyncLocation(const wchar_t* name, const wchar_t* location);
    std::unique_ptr<SyncLocation> clone() const override;
};

// An Android phone or tablet (kind 5).
class AndroidWirelessSyncLocation : public PhoneSyncLocation {
public:
    AndroidWirelessSyncLocation(const wchar_t* name, const wchar_t* location);
    std::unique_ptr<SyncLocation> clone() const override;
};

} // namespace Sync
