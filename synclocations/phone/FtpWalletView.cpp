/*
 * Fetches a wallet over FTP into a local working copy and uploads that copy again, with one
 * libcurl handle serving both. prepare() calls connect() once and turns its failure into stored
 * answers and a message. connect() makes the handle, performs the download as its test of the
 * connection, asks for a password when an FTP folder refuses the log-in, and pairs the handle with
 * this view in FtpConnectionRegistry. store() goes through connect() too, so it reuses an open
 * handle or makes one.
 */
#include "synclocations/phone/FtpWalletView.h"

#include "base/PrivateStream.h"
#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "sync/locations/RunTargets.h"
#include "sync/log/Log.h"
#include "sync/log/SyncDebugLog.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/passwords/PasswordPrompter.h"
#include "synclocations/phone/CurlGlobal.h"
#include "synclocations/phone/FtpConnectionRegistry.h"

#include <curl/curl.h>

#include <cstdio>
#include <utility>

namespace Sync {

namespace {

constexpr long kConnectTimeoutSeconds = 5;
constexpr long kTransferTimeoutSeconds = 30;
// Below the two-second pause that transferLogger() makes at a data block when a time-out is
// forced, so the transfer runs over its limit.
constexpr long kForcedTimeoutSeconds = 1;

constexpr uint32_t kSaveFailed = 87;
constexpr uint32_t kCannotConnect = 90;
constexpr uint32_t kNoUserName = 97;
constexpr uint32_t kNoPassword = 98;
constexpr uint32_t kWrongLogIn = 99;
constexpr uint32_t kCannotSaveBack = 113;
constexpr uint32_t kSaveTimedOut = 203;
constexpr uint32_t kGetTimedOut = 204;
constexpr uint32_t kCannotRetrieve = 85;

// The download found the server: the wallet came, or the server has none.
bool downloadDone(int result)
{
    // Both "not found" results count as success, since the server was reached and accepted the
    // log-in.
    return result == CURLE_OK || result == CURLE_REMOTE_FILE_NOT_FOUND || result == CURLE_FTP_COULDNT_RETR_FILE;
}

FILE* openLocal(const std::wstring& path, const char* mode)
{
    std::string narrow;
    return wideToPath(path.c_str(), narrow) ? std::fopen(narrow.c_str(), mode) : nullptr;
}

// The working copy is made anew, its user's alone, never through a name someone else made.
FILE* createLocal(const std::wstring& path)
{
    std::string narrow;
    return wideToPath(path.c_str(), narrow) ? openNewPrivateStream(narrow.c_str()) : nullptr;
}

void wipe(std::string& text)
{
    // Overwritten first, because clear() by itself leaves the characters in the buffer.
    cpplib::secureWipe(text.data(), text.size());
    text.clear();
}

void wipe(std::wstring& text)
{
    // The size is in bytes: 8 characters of 4 bytes each make 32.
    cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// A name or folder as one element of the transfer URL: the address characters escaped as the
// engine escapes them, and also blanks, control characters and non-ASCII bytes, which the transfer
// library refuses to find in a URL ("My Wallet.wlt").
std::string escapeForTransferUrl(const std::string& element)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : escapeUrlElementNarrow(element)) {
        // Unsigned, because a plain char may be negative for non-ASCII bytes and would then give a
        // wrong table index. A blank, 0x20, has the halves 2 and 0 and becomes "%20"; the bytes C3
        // A9 become "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Frees a command list when the upload is over, however it ends.
struct CommandList {
    curl_slist* list = nullptr;
    // The text is copied into the list, so a temporary string will do. The list itself is not
    // copied by libcurl and has to live until the transfer that uses it has ended.
    void add(const std::string& command) { list = curl_slist_append(list, command.c_str()); }
    ~CommandList() { curl_slist_free_all(list); }
};

} // namespace

FtpWalletView::FtpWalletView(const wchar_t* address, const wchar_t* displayName, FtpFolderLogin login)
    : WorkingCopyView(TandrelSyncContext::instance(), displayName && *displayName ? displayName : nullptr),
      m_displayName(displayName ? displayName : L""), m_login(std::move(login))
{
    // Without an address m_url stays null, and getUrl() throws 176 at the first use.
    if (!address)
        return;
    m_address = address;
    // An unreadable address does not fail the construction: the exception is stored, and getUrl()
    // throws it to whoever needs the address.
    try {
        m_url = std::make_unique<SyncUrl>(address, true);
    } catch (const SyncExceptionEx& exception) {
        m_storedError = exception;
    }
    // A password within the address takes precedence over the kept one.
    if (m_url && m_url->password.empty())
        m_url->password = m_login.keptPassword;
    // Wiped whether or not it was used; from here on the password lives in m_url.
    wipe(m_login.keptPassword);
}

FtpWalletView::~FtpWalletView()
{
    // An exception must not leave a destructor, and the steps below have to run even if the close
    // fails.
    try {
        WorkingCopyView::close(false);
    } catch (...) {
        // The connection is released below whatever the close says.
    }
    // Goes before the check of m_curl, because the registry calls forgetHandle() on this view and
    // closes the handle itself when no other view uses it. Closing first would leave the registry
    // with a freed handle.
    FtpConnectionRegistry::instance().unregisterConnection(this);
    if (m_curl)
        closeFtpHandle(m_curl);
    wipe(m_userPassword);
    if (m_url) {
        wipe(m_url->password);
        wipe(m_url->rawPassword);
    }
}

void FtpWalletView::releaseAllConnections() { FtpConnectionRegistry::instance().releaseAllConnections(); }

SyncUrl& FtpWalletView::getUrl()
{
    if (m_storedError)
        throw *m_storedError;
    if (!m_url)
        throw SyncExceptionEx(176);
    return *m_url;
}

// Gives an empty text instead of throwing when the address is missing or unreadable, as
// maskedUrl() does, so names can still be asked for after a failure.
std::wstring FtpWalletView::remoteFileName() { return m_url ? m_url->fileName : std::wstring(); }

std::wstring FtpWalletView::getPath() { return m_address; }

std::wstring FtpWalletView::getWalletName()
{
    std::wstring name = remoteFileName();
    // Cuts at the last dot only: "Home.old.wlt" gives "Home.old", and a name without a dot stays
    // whole.
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return name;
}

std::wstring FtpWalletView::maskedUrl() { return m_url ? m_url->format(true) : std::wstring(); }

std::wstring FtpWalletView::getDisplayName()
{
    if (m_displayName.empty() || !m_url)
        return maskedUrl();
    return formatDisplayName(remoteFileName());
}

std::wstring FtpWalletView::getLocationPath()
{
    if (!m_displayName.empty())
        return m_displayName;
    return m_url ? m_url->host : std::wstring();
}

std::wstring FtpWalletView::getLocationDetail()
{
    // The keyring's reason is added only after a refused log-in; with other errors the missing
    // password is not what stopped the run.
    if (m_logInRefused && !m_login.unreadable.empty())
        return m_lastError + L" " + m_login.unreadable;
    return m_lastError;
}

std::string FtpWalletView::urlOfName(const std::string& name)
{
    const SyncUrl& url = getUrl();
    std::string text = "ftp://" + wideToUtf8String(url.host.c_str()) + ":" + std::to_string(url.port);
    // The folder's elements are escaped one by one, like the name.
    const std::string folder = wideToUtf8String(url.path.c_str());
    // Empty elements are skipped, so doubled, leading and trailing slashes vanish: the folder
    // "/a//b c/" with the name "x.wlt" ends as "/a/b%20c/x.wlt". An empty name leaves a final "/",
    // which makes the URL name the folder itself; restoreBackupAfterFailedMove() relies on that.
    size_t start = 0;
    while (start < folder.size()) {
        // When no slash is left, find() returns npos and the minimum turns it into the end of the
        // text, so the last element is taken too.
        const size_t slash = std::min(folder.find('/', start), folder.size());
        if (slash > start)
            text += "/" + escapeForTransferUrl(folder.substr(start, slash - start));
        start = slash + 1;
    }
    return text + "/" + escapeForTransferUrl(name);
}

void FtpWalletView::buildTransferUrl()
{
    // Built once and then kept for the downloads and the upload of this view.
    if (m_transferUrl.empty())
        m_transferUrl = urlOfName(wideToUtf8String(remoteFileName().c_str()));
}

void FtpWalletView::prepare()
{
    if (m_prepared)
        return;
    // Set before the attempt, so a failed connection is not tried again by a second prepare().
    m_prepared = true;
    try {
        connect();
    } catch (const SyncException& exception) {
        m_lastError = exception.getMessage();
        m_canCreateAnswer = m_existsAnswer = false;
    } catch (...) {
        m_canCreateAnswer = m_existsAnswer = false;
    }
}

CURL* FtpWalletView::connect()
{
    // Once a connection stands, further calls neither download nor ask for a password again.
    if (m_curl)
        return m_curl;
    SyncUrl& url = getUrl();
    ++m_connectCount;
    m_curl = makeCurlHandle();
    if (!m_curl)
        throw SyncExceptionEx(kCannotConnect, maskedUrl().c_str());
    try {
        // Options stay on the handle until changed, so these limits and the callback also govern
        // the upload in store().
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT,
                         isFtpTransferTimeoutForced() ? kForcedTimeoutSeconds : kTransferTimeoutSeconds);
        // libcurl calls the debug function only in verbose mode, and the greeting reaches the view
        // through that function.
        curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &FtpWalletView::transferLogger);
        curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
        setUserPassword(url);

        int result = downloadWithCheck();
        if (result == CURLE_LOGIN_DENIED && isFtpFolder())
            result = downloadWithTypedPasswords(url);
        if (result == CURLE_OPERATION_TIMEDOUT)
            throw SyncExceptionEx(kGetTimedOut, m_path.c_str(), maskedUrl().c_str());
        if (result == CURLE_LOGIN_DENIED) {
            m_logInRefused = true;
            throw refusedLogIn(url);
        }
        // Other failures do not throw: the message is kept for getLocationDetail(), and the handle
        // is still registered and returned.
        if (!downloadDone(result))
            m_lastError = SyncExceptionEx(kCannotConnect, maskedUrl().c_str()).getMessage();
        // The order matters: pairConnection() throws 175 for a handle that is not registered.
        FtpConnectionRegistry::instance().registerConnection(url, m_curl);
        FtpConnectionRegistry::instance().pairConnection(this, m_curl);
        return m_curl;
    } catch (...) {
        closeFtpHandle(m_curl);
        // Back to null, so a later connect() makes a new handle instead of returning the freed
        // one.
        m_curl = nullptr;
        throw;
    }
}

void FtpWalletView::setUserPassword(const SyncUrl& url)
{
    // The assignment below could leave the previous password behind in memory.
    wipe(m_userPassword);
    m_userPassword = wideToUtf8String(url.user.c_str()) + ":" + wideToUtf8String(url.password.c_str());
    curl_easy_setopt(m_curl, CURLOPT_USERPWD, m_userPassword.c_str());
}

int FtpWalletView::downloadWithTypedPasswords(SyncUrl& url)
{
    if (!m_prompter)
        return CURLE_LOGIN_DENIED;
    // The server as the user knows the log-in: no password, no wallet's file.
    std::wstring password, fileName;
    // Password and file name are taken out just while the text for the prompt is made, then
    // swapped back, because the next download needs them.
    std::swap(password, url.password);
    std::swap(fileName, url.fileName);
    const std::wstring siteText = url.format(false);
    std::swap(password, url.password);
    std::swap(fileName, url.fileName);
    int result = CURLE_LOGIN_DENIED;
    // `wrong` tells the prompter whether a password has already been refused. With none to begin
    // with, the first prompt passes false and later ones true. The loop ends when the result is
    // something other than a refused log-in, or when the user enters nothing.
    for (bool wrong = !url.password.empty(); result == CURLE_LOGIN_DENIED; wrong = true) {
        DBWallet::KeptPassword typed = m_prompter->promptForLogin(siteText.c_str(), url.user.c_str(), wrong);
        // The result is still CURLE_LOGIN_DENIED here, so connect() reports the refusal.
        if (typed.c_str()[0] == 0)
            break;
        wipe(url.password);
        url.password = typed.c_str();
        setUserPassword(url);
        result = downloadWithCheck();
    }
    // Only a password the server took is kept.
    if (downloadDone(result))
        keepTypedPassword(url.password);
    return result;
}

void FtpWalletView::keepTypedPassword(const std::wstring& password)
{
    if (!m_login.keep)
        return;
    std::wstring why;
    if (m_login.keep(password, why))
        return;
    debugLog("Sync", ("The FTP folder's password could not be kept: " + wideToUtf8String(why.c_str())).c_str());
    // The user typed it and the server took it: it is not asked for again in this run of the program.
    if (m_login.keepUntilQuit) {
        m_login.keepUntilQuit(password);
        // Remembered because a log may not be set yet; setLog() reports it later in that case.
        m_keptUntilQuitBecause = why;
        logPasswordKeptUntilQuit();
    }
}

void FtpWalletView::setLog(Log* log)
{
    WalletView::setLog(log);
    logPasswordKeptUntilQuit();
}

void FtpWalletView::logPasswordKeptUntilQuit()
{
    Log* log = getLog();
    if (!log || !m_keptUntilQuitBecause)
        return;
    log->logPasswordKeptUntilQuit(m_login.folder.c_str(), m_keptUntilQuitBecause->c_str());
    // Cleared after reporting, so that a further setLog() does not log it twice.
    m_keptUntilQuitBecause.reset();
}

SyncExceptionEx FtpWalletView::refusedLogIn(const SyncUrl& url)
{
    // The message names what was missing: no user name gives 97, a user without a password 98, and
    // both present but refused 99.
    if (url.user.empty())
        return SyncExceptionEx(kNoUserName, maskedUrl().c_str());
    if (url.password.empty())
        return SyncExceptionEx(kNoPassword, maskedUrl().c_str());
    return SyncExceptionEx(kWrongLogIn, maskedUrl().c_str(), url.user.c_str());
}

// Makes one download attempt on the current handle and returns libcurl's result. It may run
// several times per connection, once for each password tried, so it sets the URL, the target file
// and the direction anew and starts without an old working copy.
int FtpWalletView::downloadWithCheck()
{
    beforeDownload();
    buildTransferUrl();
    curl_easy_setopt(m_curl, CURLOPT_URL, m_transferUrl.c_str());
    makeTempCopyPath();
    deleteTempCopy();
    FILE* file = createLocal(m_path);
    if (!file)
        throw SyncExceptionEx(kCannotRetrieve, maskedUrl().c_str(), m_path.c_str());
    // Without a write function the library writes to the file with fwrite.
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
    const int result = curl_easy_perform(m_curl);
    // Closed before the copy is deleted or examined, so buffered data is on disk by then.
    std::fclose(file);
    // Also removes the empty file left when the server has no such wallet.
    if (result != CURLE_OK)
        deleteTempCopy();
    // The answers below stay untouched on a real failure; the caller decides what to do with the
    // result.
    if (!downloadDone(result))
        return result;
    try {
        afterDownload();
    } catch (...) {
        deleteTempCopy();
        throw;
    }
    // A server without the wallet still allows creating one: CURLE_REMOTE_FILE_NOT_FOUND gives
    // true here and false for existence.
    m_canCreateAnswer = true;
    m_existsAnswer = result == CURLE_OK;
    return result;
}

void FtpWalletView::store()
{
    buildTransferUrl();
    // The password never goes to a log.
    SyncQaLog::instance().logCopyingWalletToRemote(maskedUrl().c_str());
    CURL* handle = connect();

    const std::string name = wideToUtf8String(remoteFileName().c_str());
    const std::string temporaryName = name + ".tmp";
    const std::string backupName = "Sync-Backup-of " + name;
    const bool phone = isIPhone() || isAndroidWireless();
    CommandList before, after;
    std::string url = m_transferUrl;
    // A phone's wallet is replaced by renaming. "Home.wlt" is uploaded as "Home.wlt.tmp", the old
    // file becomes "Sync-Backup-of Home.wlt", the new one takes the name "Home.wlt", and the
    // backup is deleted. Elsewhere the upload goes directly to the wallet's own name.
    if (phone) {
        // "*": a failure is ignored (no stale temporary file or backup, no wallet yet).
        before.add("*DELE " + temporaryName);
        before.add("*DELE " + backupName);
        after.add("*RNFR " + name);
        after.add("*RNTO " + backupName);
        // Without the "*" a failure of these two renames fails the whole transfer, which leads to
        // the restore below.
        after.add("RNFR " + temporaryName);
        after.add("RNTO " + name);
        after.add("*DELE " + backupName);
        url = urlOfName(temporaryName);
    }
    FILE* file = openLocal(m_path, "rb");
    if (!file)
        throw SyncExceptionEx(kSaveFailed, m_path.c_str(), maskedUrl().c_str(), static_cast<int>(CURLE_READ_ERROR));
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PREQUOTE, before.list);
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, after.list);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    // Without a read function the library reads the file with fread.
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle, CURLOPT_READDATA, file);
    const int result = curl_easy_perform(handle);
    std::fclose(file);
    // The handle outlives this call, but the file is already closed and the lists are freed on
    // return, so none of them may stay set on it.
    curl_easy_setopt(handle, CURLOPT_PREQUOTE, nullptr);
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);

    if (result == CURLE_OK) {
        SyncQaLog::instance().logFinishedCopyingWallet();
        return;
    }
    // The restore runs a transfer of its own, but `result` still holds the upload's outcome, from
    // which the exception is chosen.
    if (phone)
        restoreBackupAfterFailedMove(name, backupName);
    if (result == CURLE_UPLOAD_FAILED)
        throw SyncExceptionEx(kCannotSaveBack, maskedUrl().c_str());
    if (result == CURLE_OPERATION_TIMEDOUT)
        throw SyncExceptionEx(kSaveTimedOut, m_path.c_str(), maskedUrl().c_str());
    throw SyncExceptionEx(kSaveFailed, m_path.c_str(), maskedUrl().c_str(), result);
}

// The device's app finds its wallet only under its name: when the new file did not take it, the
// old wallet comes back from its backup name. Failures are ignored (there may be no backup).
void FtpWalletView::restoreBackupAfterFailedMove(const std::string& name, const std::string& backupName)
{
    CommandList commands;
    commands.add("*RNFR " + backupName);
    commands.add("*RNTO " + name);
    const std::string folderUrl = urlOfName("");
    curl_easy_setopt(m_curl, CURLOPT_URL, folderUrl.c_str());
    // No body is requested: the transfer exists only to carry the two rename commands, and its
    // result is not looked at.
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, commands.list);
    curl_easy_perform(m_curl);
    // Unset before the list is freed at the end of the function; the body is switched on again for
    // later transfers on this handle.
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
}

} // namespace Sync
