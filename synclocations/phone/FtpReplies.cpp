/*
 * Follows a pairing conversation through the lines of libcurl's debug callback and picks wallet
 * names out of a listing. A sent line sets which command is pending, and the reply lines after it
 * are interpreted against that command, so lines must be fed in the order they occurred.
 */
#include "synclocations/phone/FtpReplies.h"

#include <cstring>

namespace {

// The numbers of libcurl's CURLINFO_HEADER_IN and CURLINFO_HEADER_OUT, so a callback's kind fits
// unconverted.
constexpr int kReplyLineIn = 1;
constexpr int kCommandLineOut = 2;

struct KnownCommand {
    const char* text;
    SiteCommand command;
};

constexpr KnownCommand kKnownCommands[] = {
    {"SITE GETSERVICEID", SiteCommand::GetServiceId},
    {"SITE GETDEVICENAME", SiteCommand::GetDeviceName},
    {"SITE REQUESTPARTNERSHIP", SiteCommand::RequestPartnership},
    {"SITE ACCESSCODE", SiteCommand::AccessCode},
};

bool beginsWith(const char* data, size_t size, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

SiteCommand commandOf(const char* data, size_t size)
{
    for (const KnownCommand& known : kKnownCommands)
        if (beginsWith(data, size, known.text))
            return known.command;
    return SiteCommand::Other;
}

// An extension is what follows the last "." of a name that does not begin with it.
bool hasWalletExtension(const QString& name)
{
    // "Home.WLT" passes; ".wlt" has its dot at 0 and fails.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && name.mid(dot + 1).compare(QLatin1String("wlt"), Qt::CaseInsensitive) == 0;
}

} // namespace

void FtpReplies::readDebugLine(int kind, const char* data, size_t size)
{
    if (!data)
        return;
    if (kind == kCommandLineOut) {
        // A command outside the table sets Other, so replies to it are ignored.
        lastCommandSent = commandOf(data, size);
        return;
    }
    // Five characters are the three-digit code, its separator and at least one more, so reading
    // from data + 4 stays inside the line.
    if (kind != kReplyLineIn || size < 5)
        return;
    // A line holding only the code and the line end gives an empty value, not none.
    const QString value = QString::fromUtf8(data + 4, static_cast<qsizetype>(size - 4)).trimmed();
    // The blank is part of the test: a continuation line such as "219-" does not match.
    const bool answered = beginsWith(data, size, "219 ");
    const bool notUnderstood = beginsWith(data, size, "500 ");
    switch (lastCommandSent) {
    case SiteCommand::GetServiceId:
    case SiteCommand::GetDeviceName:
        if (answered)
            (lastCommandSent == SiteCommand::GetServiceId ? serviceId : deviceName) = value;
        else if (notUnderstood)
            iphoneResponse = DeviceResponse::NotUnderstood;
        break;
    case SiteCommand::RequestPartnership:
        if (beginsWith(data, size, "333 "))
            iphoneResponse = DeviceResponse::PartnershipAccepted;
        break;
    case SiteCommand::AccessCode:
        if (beginsWith(data, size, "531 ")) {
            iphoneResponse = DeviceResponse::AccessCodeRefused;
        } else if (answered) {
            iphoneResponse = DeviceResponse::AccessCodeAccepted;
            accessCodeResponse = value;
        }
        break;
    case SiteCommand::Other: break;
    }
}

QStringList walletNamesFromListing(const QByteArray& listing)
{
    QStringList names;
    // The empty piece after a final "\n" has no dot and drops out.
    for (const QString& piece : QString::fromUtf8(listing).split(QLatin1Char('\n')))
        if (hasWalletExtension(piece))
            names.append(piece);
    return names;
}
