/*
 * Keeps a phone's sync log-in as part of a sync location, makes wallet views that use it, and
 * tells which views belong to the location. The iPhone and Android classes add only their kind,
 * their family and a clone of their own type. A view counts as belonging only if its family
 * matches too.
 */
#include "synclocations/phone/VAZSyncLocation.h"

#include "base/PathUtils.h"
#include "base/SecureWipe.h"
#include "synclocations/phone/SLDATPhone.h"

namespace Sync {

namespace {

void wipePassword(std::wstring& text)
{
    cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// Gives null for a null pointer, for a view of another class and for a phone of the other family,
// so callers need only one test.
SLDATPhone* phoneView(SLDAT* sldat, PhoneFamily family)
{
    auto* phone = dynamic_cast<SLDATPhone*>(sldat);
    return phone && phone->family() == family ? phone : nullptr;
}

} // namespace

VAZSyncLocation::VAZSyncLocation(uint32_t kind, PhoneFamily family, const wchar_t* name, const wchar_t* location)
    : SyncLocation(kind, name, location), m_family(family)
{}

// A copy carries the log-in along, which is how clone() keeps it; each copy wipes its own password
// when destroyed.
VAZSyncLocation::VAZSyncLocation(const VAZSyncLocation& other)
    : SyncLocation(other), m_family(other.m_family), m_user(other.m_user), m_password(other.m_password)
{}

VAZSyncLocation::~VAZSyncLocation() { wipePassword(m_password); }

void VAZSyncLocation::setUser(const wchar_t* user) { m_user = user ? user : L""; }

void VAZSyncLocation::setPassword(const wchar_t* password)
{
    // The old password is wiped first, since assigning a shorter or longer one could leave its
    // characters in memory.
    wipePassword(m_password);
    m_password = password ? password : L"";
}

std::unique_ptr<SLDAT> VAZSyncLocation::createSLDAT(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                    uint32_t, Log&)
{
    std::wstring credentials = m_user + L":" + m_password;
    std::unique_ptr<SLDAT> view;
    if (m_family == PhoneFamily::IPhone)
        view = std::make_unique<SLDATIPhone>(getLocation(), credentials, getFileNamePart(walletPath.c_str()), getName(),
                                             messageBoxes);
    else
        view = std::make_unique<SLDATAndroidWireless>(getLocation(), credentials, getFileNamePart(walletPath.c_str()),
                                                      getName(), messageBoxes);
    // The joined text is another copy of the password, which the destructor does not reach, so it
    // is wiped here once the view has been made.
    wipePassword(credentials);
    return view;
}

bool VAZSyncLocation::ownsSLDAT(SLDAT* sldat, const std::wstring& walletPath)
{
    const SLDATPhone* phone = phoneView(sldat, m_family);
    // Only the file name part of the path is compared, so the folders before it make no
    // difference.
    return phone && phone->matches(getLocation(), getFileNamePart(walletPath.c_str()));
}

bool VAZSyncLocation::isSLDATInLocation(SLDAT* sldat)
{
    // Unlike ownsSLDAT(), this accepts whichever wallet the view shows, as long as the device is
    // the same.
    const SLDATPhone* phone = phoneView(sldat, m_family);
    return phone && phone->getLocation() == getLocation();
}

iPhoneSyncLocation::iPhoneSyncLocation(const wchar_t* name, const wchar_t* location)
    : VAZSyncLocation(kLocationIPhone, PhoneFamily::IPhone, name, location)
{}

std::unique_ptr<SyncLocation> iPhoneSyncLocation::clone() const { return std::make_unique<iPhoneSyncLocation>(*this); }

AndroidWirelessSyncLocation::AndroidWirelessSyncLocation(const wchar_t* name, const wchar_t* location)
    : VAZSyncLocation(kLocationAndroidWireless, PhoneFamily::Android, name, location)
{}

std::unique_ptr<SyncLocation> AndroidWirelessSyncLocation::clone() const
{
    return std::make_unique<AndroidWirelessSyncLocation>(*this);
}

} // namespace Sync
