#pragma once
#include "sync/locations/SyncLocation.h"
#include "synclocations/phone/PhoneFamily.h"

#include <functional>
#include <string>

namespace Sync {

// A paired phone or tablet as the sync run drives it: its service id (the location), its name and
// the sync log-in the device gave at pairing. Its views are the phone views of PhoneWalletView.h.
class PhoneSyncLocation : public SyncLocation {
public:
    PhoneSyncLocation(uint32_t kind, PhoneFamily family, const wchar_t* name, const wchar_t* location);
    PhoneSyncLocation(const PhoneSyncLocation& other);
    ~PhoneSyncLocation() override;

    // Opens a password kept sealed when it is first needed, and says on the location why when the
    // keyring cannot give it.
    using PasswordOpener = std::function<std::wstring(SyncLocation&)>;

    const std::wstring& getUser() const { return m_user; }
    // The password, opened now when it is still sealed (the keyring may ask to be unlocked).
    const std::wstring& getPassword();
    // Null is stored as the empty string.
    void setUser(const wchar_t* user);
    void setPassword(const wchar_t* password);
    // The password stays sealed until it is asked for: reading the set-up (at quit, for a sync
    // that takes no phones) asks nothing of the keyring. A copy opens it on its own.
    void setSealedPassword(PasswordOpener opener);
    bool isPasswordSealed() const { return bool(m_openPassword); }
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
    PasswordOpener m_openPassword;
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
