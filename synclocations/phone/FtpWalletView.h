#pragma once
#include "sync/locations/SyncUrl.h"
#include "sync/log/SyncException.h"
#include "sync/views/WorkingCopyView.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

namespace Sync {

// What the view of a wallet in an "ftp:" folder knows of the folder's password besides its address:
// the one kept for the folder, why none could be had from where it is kept (the keyring's refusal,
// as the sync log says it), and where a password the user types at a refused log-in is kept.
struct FtpFolderLogin {
    std::wstring keptPassword;
    std::wstring unreadable;
    // False, saying why, when the password cannot be kept.
    std::function<bool(const std::wstring& password, std::wstring& why)> keep;
    // Keeps one `keep` could not keep until the program quits.
    std::function<void(const std::wstring& password)> keepUntilQuit;
    // The folder's address without its password, as the sync log names it.
    std::wstring folder;
};

// A wallet on an FTP server ("ftp://user:password@host:port/folder/Name.wlt"), worked on as a local
// copy: the first question about it logs in and downloads the wallet, and a changed copy is
// uploaded when the run finishes it. Phones and tablets (the subclasses) upload under a temporary
// name that is then moved onto the wallet's, keeping the old wallet as a backup until the move
// succeeded. The handle stays logged in between the two (FtpConnectionRegistry).
class FtpWalletView : public WorkingCopyView {
public:
    // A malformed address is kept as the view's error: the view is then unreachable. An address
    // without a password signs in with the kept one, when there is one.
    FtpWalletView(const wchar_t* address, const wchar_t* displayName, FtpFolderLogin login = {});
    ~FtpWalletView() override;

    // Also logs why a password typed before the run gave the view its log is kept until quit.
    void setLog(Log* log) override;
    // Connects and downloads, once; never throws: a failure leaves the location unreachable with
    // its message in lastError().
    void prepare() override;
    // The download happened in prepare.
    void fetch(bool) override {}
    // Uploads the copy; throws SyncExceptionEx 87, 113 or 203.
    void store() override;

    // The address as the view was made with it (what the folder location compares).
    std::wstring getPath() override;
    std::wstring getWalletName() override;
    std::wstring getDisplayName() override;
    // The display name, else the server's host.
    std::wstring getLocationPath() override;
    // Why the server could not be used: the failure that left the view unreachable.
    std::wstring getLocationDetail() override;
    // Phones are views of FTP servers too, but of their own locations.
    bool isFtpFolder() override { return !isIPhone() && !isAndroidWireless(); }

    const std::wstring& lastError() const { return m_lastError; }
    uint32_t connectCount() const { return m_connectCount; }
    const std::string& transferUrl() const { return m_transferUrl; }

    // The logged-in handle, made and used for the download on first need. A log-in the server refuses
    // to an "ftp:" folder asks the run's prompter for the password, again after each refusal, and a
    // password that logs in is kept for the folder. Throws SyncExceptionEx 90 (no handle), 97, 98 or
    // 99 (the log-in refused: no user name, no password, or either is wrong) or 204 (the download
    // timed out).
    virtual CURL* connect();
    // The parsed address; throws 176 when there is none.
    virtual SyncUrl& getUrl();

    // The registry closed the handle.
    void forgetHandle() { m_curl = nullptr; }

    // Closes every connection the views keep; the run calls it at its start and end.
    static void releaseAllConnections();

protected:
    // A line of the server's "220" greeting.
    virtual void onGreeting(const char*, size_t) {}
    virtual void beforeDownload() {}
    // Throws to refuse what was downloaded.
    virtual void afterDownload() {}
    // The wallet's file name on the server.
    virtual std::wstring remoteFileName();

    std::unique_ptr<SyncUrl> m_url;
    std::wstring m_lastError;

private:
    // The transfer library's debug callback: greeting lines, the forced time-out's pause and the QA
    // log's lines (passwords masked, server text HTML-escaped).
    static int transferLogger(CURL* handle, curl_infotype kind, char* data, size_t size, void* walletView);

    int downloadWithCheck();
    void setUserPassword(const SyncUrl& url);
    // Logs in with passwords the user types while the server refuses them; the result of the last
    // download.
    int downloadWithTypedPasswords(SyncUrl& url);
    void keepTypedPassword(const std::wstring& password);
    // Logs why a typed password is kept until quit, once the run gave the view its log.
    void logPasswordKeptUntilQuit();
    // The refused log-in's message: what the log-in lacked, or that it was wrong.
    SyncExceptionEx refusedLogIn(const SyncUrl& url);
    void buildTransferUrl();
    std::string urlOfName(const std::string& name);
    std::wstring maskedUrl();
    // After a failed phone upload, the wallet moved aside goes back under its name.
    void restoreBackupAfterFailedMove(const std::string& name, const std::string& backupName);

    std::wstring m_address;
    std::wstring m_displayName;
    uint32_t m_connectCount = 0;
    CURL* m_curl = nullptr;
    std::optional<SyncExceptionEx> m_storedError;
    std::string m_transferUrl;
    std::string m_userPassword;
    FtpFolderLogin m_login;
    bool m_logInRefused = false;
    // Why the keyring did not keep the password typed, until it is logged.
    std::optional<std::wstring> m_keptUntilQuitBecause;
};

} // namespace Sync
