/*
 * Reaches a wallet on a phone or tablet over FTP, looking for the device when its address is first
 * needed. getUrl() runs the search and builds the address with the log-in in it, and connect()
 * turns a refused log-in into the request to remove the device. The greeting's version lines pass
 * through onGreeting() into m_deviceDbVersion, which afterDownload() judges through
 * acceptsVersion(). That field is set back to 0 before a download, so the greeting has to come
 * between the two for the wallet to be accepted.
 */
#include "synclocations/phone/PhoneWalletView.h"

#include "base/SecureWipe.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/log/RunValues.h"
#include "synclocations/phone/PhoneBridge.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Sync {

namespace {

constexpr uint32_t kDifferentVersionOnDevice = 60;
// No connection, or the log-in refused for want of a user name or a password, or for a wrong one.
constexpr uint32_t kPhoneLogInFailures[] = {90, 97, 98, 99};
constexpr uint32_t kRemoveDevice = 177;
constexpr uint32_t kNoSyncPassword = 98;
constexpr uint32_t kDeviceNotReady = 179;
// The Android app counts its database versions from 100.
constexpr uint32_t kAndroidVersionBase = 100;
constexpr uint32_t kOldestRefusedVersion = 11;

// The characters are overwritten before clear(), which by itself only resets the length and leaves
// them in the buffer.
void wipeCredentials(std::wstring& text)
{
    cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// The decimal number after the key in the line; 0 when the key is absent.
uint32_t numberAfter(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return 0;
    uint32_t value = 0;
    for (size_t i = at + key.size(); i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Checked before multiplying, so the value cannot overflow: at most 100000000 goes on,
        // giving 1000000009 at the largest. A longer number counts as 0, like an absent one.
        if (value > 100000000)
            return 0;
        value = value * 10 + static_cast<uint32_t>(line[i] - '0');
    }
    return value;
}

} // namespace

std::wstring phoneUrlHost(const std::wstring& host)
{
    // Only an IPv6 address contains a colon here; a name or an IPv4 address goes into the URL
    // unchanged.
    if (host.find(L':') == std::wstring::npos)
        return host;
    std::wstring address = host;
    // Brackets already present are taken off first, so that "[fe80::1]" does not end up with two
    // pairs.
    if (address.size() >= 2 && address.front() == L'[' && address.back() == L']')
        address = address.substr(1, address.size() - 2);
    const size_t zone = address.find(L'%');
    if (zone != std::wstring::npos)
        address.replace(zone, 1, L"%25");
    return L"[" + address + L"]";
}

std::wstring phoneUrlFileName(const std::wstring& fileName) { return escapeUrlPathElement(fileName); }

PhoneWalletView::PhoneWalletView(PhoneFamily family, const std::wstring& location, const std::wstring& credentials,
                                 const std::wstring& fileName, const std::wstring& displayName,
                                 MessageBoxes* messageBoxes, RunTargets run)
    : FtpWalletView(nullptr, displayName.c_str()), m_family(family), m_location(location), m_credentials(credentials),
      m_fileName(fileName), m_messageBoxes(messageBoxes), m_run(std::move(run))
{}

PhoneWalletView::~PhoneWalletView() { wipeCredentials(m_credentials); }

std::wstring PhoneWalletView::getLocationDetail()
{
    if (m_keyringWithheldPassword)
        return L"Kestrin has no sync password of the device from the keyring, so the device was not asked.";
    return L"Please make sure Kestrin is open on the device and set to sync, and that the device is still paired "
           L"with this computer.";
}

SyncUrl& PhoneWalletView::getUrl()
{
    // m_url is set only after a successful search, so a failed one is repeated at the next call.
    if (m_url)
        return *m_url;
    std::wstring host;
    uint32_t port = 0;
    if (!findDevice(host, port))
        throw SyncExceptionEx(kDeviceNotReady);
    std::wstring text = L"ftp://" + m_credentials + L"@" + phoneUrlHost(host) + L":" + std::to_wstring(port) + L"/" +
                        phoneUrlFileName(m_fileName);
    // The text holds the password, so it is wiped both when the URL is made and when making it
    // throws.
    try {
        m_url = std::make_unique<SyncUrl>(text.c_str(), true);
    } catch (...) {
        wipeCredentials(text);
        throw;
    }
    wipeCredentials(text);
    return *m_url;
}

// Each round looks at the announced devices first, so a device that appears while the user is
// being asked is found whatever was typed. The stored address is tried in the first round only.
// The search ends with a device, with no message boxes to ask through, or with a null answer from
// the user.
bool PhoneWalletView::findDevice(std::wstring& host, uint32_t& port)
{
    const RunTargets& run = m_run;
    bool firstRound = true;
    for (unsigned attempt = 0;; ++attempt) {
        if (findBroadcastingPhone(m_family, run, m_location, host, port))
            return true;
        if (firstRound) {
            std::wstring stored;
            uint32_t storedPort = 0;
            if (getStoredPhoneAddress(run, m_location, stored, storedPort) &&
                probePhoneAtAddress(m_family, run, m_location, stored)) {
                host = stored;
                port = storedPort;
                return true;
            }
            firstRound = false;
        }
        if (!m_messageBoxes)
            return false;
        const wchar_t* answer = m_messageBoxes->iPhoneNotReady(getStoredPhoneName(run, m_location).c_str(), attempt);
        if (!answer)
            return false;
        const std::wstring typed = answer;
        // A wrong address is no error: the user is asked again.
        if (!typed.empty() && probePhoneAtAddress(m_family, run, m_location, typed)) {
            // The user types only a host, so the default port goes with it, both into the store
            // and back to the caller.
            port = defaultPhoneSyncPort();
            storePhoneAddress(run, m_location, typed, port);
            host = typed;
            return true;
        }
    }
}

CURL* PhoneWalletView::connect()
{
    // Thrown outside the try block on purpose: 98 is among the log-in failures below and would
    // otherwise become 177, telling the user to remove a device that was never asked.
    if (m_keyringWithheldPassword)
        throw SyncExceptionEx(kNoSyncPassword, getLocationPath().c_str());
    try {
        return FtpWalletView::connect();
    } catch (const SyncExceptionEx& exception) {
        // The device's sync log-in is its pairing's: the user pairs it again.
        if (std::find(std::begin(kPhoneLogInFailures), std::end(kPhoneLogInFailures), exception.getStringId()) !=
            std::end(kPhoneLogInFailures))
            throw SyncExceptionEx(kRemoveDevice);
        throw;
    }
}

void PhoneWalletView::onGreeting(const char* line, size_t length)
{
    // The first version other than 0 is kept and later lines are ignored, until beforeDownload()
    // sets the field back to 0.
    if (m_deviceDbVersion != 0)
        return;
    const std::string_view text(line, length);
    if (text.find("kNDbVersion ") == std::string_view::npos)
        return;
    m_deviceDbVersion = numberAfter(text, "kNDbVersion ");
    uint32_t version = m_deviceDbVersion;
    uint32_t maximum = numberAfter(text, "DbMaxVersion ");
    // Only the local copies are brought down to the common count: 112 with a maximum of 115 is
    // passed on as 12 and 15, while m_deviceDbVersion stays 112. Exactly 100 is left as it is.
    if (m_family == PhoneFamily::Android) {
        if (version > kAndroidVersionBase)
            version -= kAndroidVersionBase;
        if (maximum > kAndroidVersionBase)
            maximum -= kAndroidVersionBase;
    }
    setAllowedVersions(static_cast<int32_t>(version), static_cast<int32_t>(maximum));
}

// Works on the raw version from the greeting. For Android 111 becomes 11 and is refused, 112
// becomes 12 and passes, and 100 is not reduced and passes as 100. A version of 0, when no
// greeting told one, is refused for both families.
bool PhoneWalletView::acceptsVersion() const
{
    uint32_t version = m_deviceDbVersion;
    if (m_family == PhoneFamily::Android) {
        // Versions 101-111 of the Android app are refused, 100 is not: its peers rely on that.
        if (version < kAndroidVersionBase)
            return false;
        if (version > kAndroidVersionBase)
            version -= kAndroidVersionBase;
    }
    return version > kOldestRefusedVersion;
}

void PhoneWalletView::afterDownload()
{
    if (acceptsVersion())
        return;
    // The exception carries this program's own version, not the device's.
    const AppVersion app = getAppVersion();
    throw SyncExceptionEx(kDifferentVersionOnDevice, static_cast<int>(app.major), static_cast<int>(app.minor));
}

} // namespace Sync
