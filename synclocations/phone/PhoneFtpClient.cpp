#include "synclocations/phone/PhoneFtpClient.h"

#include "sync/log/DebugFlags.h"
#include "sync/log/SyncDebugLog.h"
#include "synclocations/phone/CurlGlobal.h"
#include "synclocations/phone/FtpConnectionTimeout.h"
#include "synclocations/phone/FtpLogText.h"

#include <curl/curl.h>

namespace {

constexpr long kTransferTimeoutSeconds = 5;

// SyncSetupError codes of the exchange.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kTransferError = 7;
constexpr uint32_t kWrongAccessCode = 8;
constexpr uint32_t kOldDeviceVersion = 9;
constexpr uint32_t kCannotConnect = 10;
constexpr uint32_t kWrongDeviceType = 12;

const char* kindName(curl_infotype kind)
{
    switch (kind) {
    case CURLINFO_TEXT: return "(text) ";
    case CURLINFO_HEADER_IN: return "(header in) ";
    case CURLINFO_HEADER_OUT: return "(header out) ";
    case CURLINFO_DATA_IN: return "(data in) ";
    case CURLINFO_DATA_OUT: return "(data out) ";
    default: return "unexpected info type";
    }
}

void debugLogSetup(const char* text)
{
    if (Sync::debugFlagLogSyncSetup())
        Sync::debugLog("VAZSyncFtpClient", text);
}

} // namespace

PhoneFtpClient::PhoneFtpClient(std::string usernamePassword) : m_usernamePassword(std::move(usernamePassword)) {}

PhoneFtpClient::~PhoneFtpClient() { disconnect(); }

QString PhoneFtpClient::urlForAddress(const QString& address, int port)
{
    // What a URL query may hold stays as it is; everything else is percent-encoded.
    QString host = QString::fromLatin1(address.toUtf8().toPercentEncoding("!$&'()*+,;=:@/?"));
    if (host.contains(QLatin1Char(':')))
        host = QStringLiteral("[%1]").arg(host);
    return QStringLiteral("ftp://%1:%2").arg(host).arg(port);
}

uint32_t PhoneFtpClient::connect(const QString& address, int port)
{
    m_replies.lastCommandSent = SiteCommand::Other;
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = makeCurlHandle();
    if (!m_curl)
        return kTransferError;
    m_url = urlForAddress(address, port).toStdString();
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(getFtpConnectionTimeout()));
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    // The reply lines reach the debug callback only in verbose mode.
    curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &PhoneFtpClient::debugCallback);
    curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &PhoneFtpClient::writeCallback);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(m_curl, CURLOPT_USERPWD, m_usernamePassword.c_str());
    return kSuccess;
}

void PhoneFtpClient::addHeader(const QString& command)
{
    m_headers = curl_slist_append(m_headers, command.toUtf8().constData());
}

uint32_t PhoneFtpClient::perform()
{
    debugLogSetup("begin curl_easy_perform");
    m_dataout.clear();
    m_fileList.reset();
    if (m_headers && m_curl)
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, m_headers);
    const CURLcode result = m_curl ? curl_easy_perform(m_curl) : CURLE_FAILED_INIT;
    if (m_curl)
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    // The commands are used once.
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    debugLogSetup("end curl_easy_perform");

    if (result == CURLE_COULDNT_CONNECT || result == CURLE_OPERATION_TIMEDOUT)
        return kCannotConnect;
    if (result == CURLE_LOGIN_DENIED)
        return kWrongDeviceType;
    if (m_replies.iphoneResponse == DeviceResponse::AccessCodeRefused)
        return kWrongAccessCode;
    if (m_replies.iphoneResponse == DeviceResponse::NotUnderstood)
        return kOldDeviceVersion;
    // 13 is an unusual passive-mode reply, 21 a refused quote command: the answers decide.
    if (result == CURLE_OK || result == CURLE_FTP_WEIRD_PASV_REPLY || result == CURLE_QUOTE_ERROR)
        return kSuccess;
    return kTransferError;
}

void PhoneFtpClient::disconnect()
{
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
}

const std::optional<QStringList>& PhoneFtpClient::fileList()
{
    if (!m_fileList && !m_dataout.isEmpty())
        m_fileList = walletNamesFromListing(m_dataout);
    return m_fileList;
}

int PhoneFtpClient::debugCallback(CURL*, curl_infotype kind, char* data, size_t size, void* client)
{
    auto* self = static_cast<PhoneFtpClient*>(client);
    if (Sync::debugFlagLogSyncSetup()) {
        const std::string line = maskedFtpLine(data, size, self->m_replies.lastCommandSent);
        Sync::debugLogWithData("SYNCSETUP-CURLDEBUGCALLBACK", kindName(kind), line.data(), line.size());
    }
    self->m_replies.readDebugLine(kind, data, size);
    return 0;
}

size_t PhoneFtpClient::writeCallback(char* data, size_t size, size_t count, void* client)
{
    static_cast<PhoneFtpClient*>(client)->m_dataout.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

IPhoneFtpClient::IPhoneFtpClient() : PhoneFtpClient("kestriniphonesetup:7406182935517048263910584") {}

AndroidFtpClient::AndroidFtpClient() : PhoneFtpClient("kestrinandroidsetup:5829163047718293054617320") {}
