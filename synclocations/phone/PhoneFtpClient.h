#pragma once
#include "synclocations/phone/FtpReplies.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

#include <curl/curl.h>

// A short-lived client of a phone app's sync server for the set-up: asks the device for its
// service id and name, requests a partnership, sends the access code and receives the sync log-in,
// and lists the wallets. One transfer per perform: a log-in with the family's set-up account, the
// queued SITE commands, and a name listing of the root. Results are SyncSetupError codes.
class PhoneFtpClient {
public:
    PhoneFtpClient(const PhoneFtpClient&) = delete;
    PhoneFtpClient& operator=(const PhoneFtpClient&) = delete;
    virtual ~PhoneFtpClient();

    // Prepares the transfer to the address and port (no traffic yet): 0, or 7 when the transfer
    // library cannot make a handle.
    uint32_t connect(const QString& address, int port);
    // "ftp://address:port", the address escaped for a URL and put in brackets when it holds ":".
    static QString urlForAddress(const QString& address, int port);
    // Queues a command for the next perform; commands go out in the order queued.
    void addHeader(const QString& command);
    // Runs the transfer: 0 success, 7 transfer error, 8 wrong access code, 9 the app is too old,
    // 10 cannot connect or timed out, 12 the device refused this family's log-in.
    uint32_t perform();
    // Ends the connection; the client is not used again.
    void disconnect();

    // The wallet names of the last listing; none when it brought nothing.
    const std::optional<QStringList>& fileList();

    const std::optional<QString>& serviceId() const { return m_replies.serviceId; }
    const std::optional<QString>& deviceName() const { return m_replies.deviceName; }
    const std::optional<QString>& accessCodeResponse() const { return m_replies.accessCodeResponse; }
    SiteCommand lastCommandSent() const { return m_replies.lastCommandSent; }
    DeviceResponse iphoneResponse() const { return m_replies.iphoneResponse; }
    const QByteArray& dataout() const { return m_dataout; }

protected:
    // The family's set-up log-in, "user:password".
    explicit PhoneFtpClient(std::string usernamePassword);

private:
    static int debugCallback(CURL* handle, curl_infotype kind, char* data, size_t size, void* client);
    static size_t writeCallback(char* data, size_t size, size_t count, void* client);

    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
    FtpReplies m_replies;
    std::string m_url;
    std::string m_usernamePassword;
    QByteArray m_dataout;
    std::optional<QStringList> m_fileList;
};

// The set-up client of the iPhone and iPad app.
class IPhoneFtpClient : public PhoneFtpClient {
public:
    IPhoneFtpClient();
};

// The set-up client of the Android app.
class AndroidFtpClient : public PhoneFtpClient {
public:
    AndroidFtpClient();
};
