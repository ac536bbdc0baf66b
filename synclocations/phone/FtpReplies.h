#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

// Which of the phone app's SITE commands was sent last.
enum class SiteCommand : uint32_t {
    Other = 0,
    GetServiceId = 1,
    GetDeviceName = 2,
    RequestPartnership = 3,
    AccessCode = 4,
};

// What the device answered.
enum class DeviceResponse : uint32_t {
    Nothing = 0,
    AccessCodeRefused = 1,   // "531 "
    NotUnderstood = 2,       // "500 "
    PartnershipAccepted = 3, // "333 "
    AccessCodeAccepted = 4,  // "219 "
};

// The phone app's answers, read from the lines the transfer library shows its debug callback: the
// commands it sent and the reply lines it received. An answer never given stays unset.
struct FtpReplies {
    std::optional<QString> serviceId;
    std::optional<QString> deviceName;
    std::optional<QString> accessCodeResponse;
    SiteCommand lastCommandSent = SiteCommand::Other;
    DeviceResponse iphoneResponse = DeviceResponse::Nothing;

    // One debug-callback call: kind 2 a command line sent, kind 1 a reply line received; other
    // kinds change nothing.
    void readDebugLine(int kind, const char* data, size_t size);
};

// The wallet file names of a name listing: the body split at each "\n", each piece kept whose
// extension is "wlt" in any letter case (a piece still ending in "\r" is not), in listing order.
QStringList walletNamesFromListing(const QByteArray& listing);
