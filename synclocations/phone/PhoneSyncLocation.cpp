#include "synclocations/phone/PhoneSyncLocation.h"

#include "base/PathUtils.h"
#include "base/SecureWipe.h"
#include "sync/locations/RunTargets.h"
#include "synclocations/phone/PhoneWalletView.h"

namespace Sync {

namespace {

void wipePassword(std::wstring& text)
{
    cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

PhoneWalletView* phoneView(WalletView* walletView, PhoneFamily family)
{
    auto* phone = dynamic_cast<PhoneWalletView*>(walletView);
    return phone && phone->family() == family ? phone : nullptr;
}

} // namespace

PhoneSyncLocation::PhoneSyncLocation(uint32_t kind, PhoneFamily family, const wchar_t* name, const wchar_t* location)
    : SyncLocation(kind, name, location), m_family(family)
{}

PhoneSyncLocation::PhoneSyncLocation(const PhoneSyncLocation& other)
    : SyncLocation(other), m_family(other.m_family), m_user(other.m_user), m_password(other.m_password),
      m_openPassword(other.m_openPassword)
{}

PhoneSyncLocation::~PhoneSyncLocation() { wipePassword(m_password); }

void PhoneSyncLocation::setUser(const wchar_t* user) { m_user = user ? user : L""; }

const std::wstring& PhoneSyncLocation::getPassword()
{
    if (m_openPassword) {
        const PasswordOpener open = std::move(m_openPassword);
        m_openPassword = nullptr;
        m_password = open(*this);
    }
    return m_password;
}

void PhoneSyncLocation::setPassword(const wchar_t* password)
{
    m_openPassword = nullptr;
    wipePassword(m_password);
    m_password = password ? password : L"";
}

void PhoneSyncLocation::setSealedPassword(PasswordOpener opener)
{
    wipePassword(m_password);
    m_openPassword = std::move(opener);
}

std::unique_ptr<WalletView> PhoneSyncLocation::createWalletView(const std::wstring& walletPath,
                                                                MessageBoxes* messageBoxes, const RunLocations& run,
                                                                Log&)
{
    std::wstring credentials = m_user + L":" + getPassword();
    std::unique_ptr<PhoneWalletView> view;
    if (m_family == PhoneFamily::IPhone)
        view = std::make_unique<IPhoneWalletView>(getLocation(), credentials, getFileNamePart(walletPath.c_str()),
                                                  getName(), messageBoxes, run.targets);
    else
        view = std::make_unique<AndroidWirelessWalletView>(
            getLocation(), credentials, getFileNamePart(walletPath.c_str()), getName(), messageBoxes, run.targets);
    wipePassword(credentials);
    if (m_password.empty() && !missingLoginReason().empty())
        view->setKeyringWithheldPassword();
    return view;
}

bool PhoneSyncLocation::ownsWalletView(WalletView* walletView, const std::wstring& walletPath)
{
    const PhoneWalletView* phone = phoneView(walletView, m_family);
    return phone && phone->matches(getLocation(), getFileNamePart(walletPath.c_str()));
}

bool PhoneSyncLocation::isWalletViewInLocation(WalletView* walletView)
{
    const PhoneWalletView* phone = phoneView(walletView, m_family);
    return phone && phone->getLocation() == getLocation();
}

iPhoneSyncLocation::iPhoneSyncLocation(const wchar_t* name, const wchar_t* location)
    : PhoneSyncLocation(kLocationIPhone, PhoneFamily::IPhone, name, location)
{}

std::unique_ptr<SyncLocation> iPhoneSyncLocation::clone() const { return std::make_unique<iPhoneSyncLocation>(*this); }

AndroidWirelessSyncLocation::AndroidWirelessSyncLocation(const wchar_t* name, const wchar_t* location)
    : PhoneSyncLocation(kLocationAndroidWireless, PhoneFamily::Android, name, location)
{}

std::unique_ptr<SyncLocation> AndroidWirelessSyncLocation::clone() const
{
    return std::make_unique<AndroidWirelessSyncLocation>(*this);
}

} // namespace Sync
