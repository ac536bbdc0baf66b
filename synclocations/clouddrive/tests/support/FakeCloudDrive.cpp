/*
 * Provides fake OneDrive and Google Drive accounts for tests, each made of a local API server, a
 * sign-in server and a scripted browser. While a fake lives, its CacheSource is installed in the
 * service class, so the sync locations get caches whose endpoints are the fake servers. Tests then
 * script failures, read the recorded requests or put files in the cloud as another computer would.
 * Both fakes share the helpers at the top and differ in their request paths and in how they find
 * files.
 */
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"

#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeDriveServer.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/FakeServerParts.h"
#include "synclocations/cloudcache/BlockingCloudFiles.h"
#include "synclocations/gdrive/GoogleDriveService.h"
#include "synclocations/gdrive/app/GDriveTarget.h"
#include "synclocations/onedrive/OneDriveService.h"
#include "synclocations/onedrive/app/OneDriveTarget.h"

#include <QUrlQuery>

#include <filesystem>
#include <fstream>
#include <map>

namespace clouddrivetesting {

namespace {

using cpplib::TCRefPtr;
using kestrintesting::FakeHTTPServer;
using resttesting::FakeBrowser;
using resttesting::FakeDriveServer;
using resttesting::FakeGraphServer;
using resttesting::FakeOAuthServer;

// Gives lines such as "GET /v1.0/me", in the order of the requests.
std::vector<std::string> linesOf(const std::vector<FakeHTTPServer::Request>& requests)
{
    std::vector<std::string> lines;
    for (const auto& request : requests)
        lines.push_back(request.method + " " + request.target);
    return lines;
}

// Sign-ins that exchange a code carry no refresh_token field and are left out, so the list can be
// shorter than the number of token requests. Decoding undoes the form's escapes: "a%2Fb" is
// returned as "a/b".
std::vector<std::string> refreshTokensIn(const std::vector<FakeHTTPServer::Request>& requests)
{
    std::vector<std::string> tokens;
    for (const auto& request : requests) {
        const QUrlQuery form(QString::fromStdString(request.body));
        if (form.hasQueryItem("refresh_token"))
            tokens.push_back(form.queryItemValue("refresh_token", QUrl::FullyDecoded).toStdString());
    }
    return tokens;
}

// Counts requests, not headers: a request that carries the header twice still adds one.
size_t countWithHeader(const std::vector<FakeHTTPServer::Request>& requests, const std::string& header)
{
    size_t count = 0;
    for (const auto& request : requests)
        count += request.headerCount(header) != 0;
    return count;
}

// invalid_grant is OAuth's standard error for a refresh token or code that is no longer accepted.
FakeHTTPServer::Reply revokedReply()
{
    return FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant"})");
}

// The caches the locations find while the source is installed; one per account, as the registry
// keeps them.
template <class Service>
class CacheSource {
public:
    using Cache = typename Service::Cache;
    using Make = std::function<TCRefPtr<Cache>(const wchar_t* refreshToken)>;

    // The installed functions hold this object's address, which is why it cannot be copied and why
    // the destructor has to take them out again.
    explicit CacheSource(Make make) : m_make(std::move(make))
    {
        Service::setCacheSource({[this](const std::wstring& account) { return find(account); },
                                 [this](const std::wstring& account, const std::wstring& token) {
                                     // The first token decides. If an account is asked for with
                                     // token "a" and later with "b", both calls get the cache made
                                     // with "a".
                                     TCRefPtr<Cache>& cache = m_caches[account];
                                     if (!cache)
                                         cache = m_make(token.c_str());
                                     return cache;
                                 }});
    }
    ~CacheSource() { Service::setCacheSource({}); }
    CacheSource(const CacheSource&) = delete;
    CacheSource& operator=(const CacheSource&) = delete;

    // Looks only and never makes a cache; an account not opened before gives null.
    TCRefPtr<Cache> find(const std::wstring& account) const
    {
        const auto found = m_caches.find(account);
        return found == m_caches.end() ? nullptr : found->second;
    }
    // Lets a caller make a cache that is not entered in m_caches and so is shared with no account.
    Make make() const { return m_make; }

private:
    Make m_make;
    std::map<std::wstring, TCRefPtr<Cache>> m_caches;
};

// The cache's transfers go through a client that counts those under way.
template <class Cache>
TCRefPtr<Cache> countingRequests(TCRefPtr<Cache> cache, const resttesting::CountingHTTPClient::Counter& counter)
{
    cache->setHTTPClientForTesting(new resttesting::CountingHTTPClient(counter));
    return cache;
}

// A browser whose user lets the sign-in through: it goes back to the listener with a code.
std::unique_ptr<FakeBrowser> consentingBrowser()
{
    // The state value is taken from the address the browser was sent to and handed back, because
    // an OAuth client uses it to match the reply to its own request.
    auto browser = std::make_unique<FakeBrowser>();
    browser->onOpen([](const FakeBrowser& b) { return "/?code=fake-code&state=" + b.queryValue("state"); });
    return browser;
}

// Bytes put through a cache of their own: another computer's client.
template <class Service>
void uploadThroughNewCache(const typename CacheSource<Service>::Make& make, const std::string& name,
                           const std::string& bytes)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.file("other.cwlt");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the upload opens the file.
    std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
    // Calling the maker directly keeps this client apart from the account's cache, which therefore
    // is not told of the new file.
    TCRefPtr<typename Service::Cache> other = make(L"other-computer-token");
    Sync::BlockingCloudFiles(other).upload(path.c_str(), QString::fromStdString(name).toStdWString().c_str(), L"");
}

class FakeOneDrive : public FakeCloudDrive {
public:
    FakeOneDrive() { m_graph->requireAccessToken(); }

    std::wstring serviceName() const override { return L"OneDrive"; }
    // The target gets only an account and a token. Its location reaches this fake through the
    // installed cache source, so the target itself holds no link to the fake.
    std::shared_ptr<CloudDriveTarget> makeTarget(const QString& refreshToken, const QString& accountId) const override
    {
        return std::make_shared<OneDriveTarget>(accountId, refreshToken, "My OneDrive");
    }
    std::optional<std::string> cloudFile(const std::string& name) const override
    {
        // The name alone is not enough: only items in the app's own folder count, and the first
        // match wins.
        for (const auto& item : m_graph->items())
            if (item.name == name && item.folder == "approot")
                return item.content;
        return std::nullopt;
    }
    std::vector<std::string> apiRequests() const override { return linesOf(m_graph->requests()); }
    size_t requestsWithHeader(const std::string& header) const override
    {
        return countWithHeader(m_graph->requests(), header);
    }
    size_t tokenRequests() const override { return m_oauth->tokenRequests().size(); }
    std::vector<std::string> refreshTokensSent() const override { return refreshTokensIn(m_oauth->tokenRequests()); }
    // Refreshes and code exchanges go to the same token server, so one scripted refusal serves
    // both this method and refuseNextTokenExchange.
    void revokeNextRefresh() override { m_oauth->script(revokedReply()); }
    void refuseNextTokenExchange() override { m_oauth->script(revokedReply()); }
    void refuseNextAccountRead() override
    {
        m_graph->failNext("GET /v1.0/me", FakeHTTPServer::reply(401, "Unauthorized", "{}"));
    }
    // The name is not used here: the failure is set for the download path as a whole, whichever
    // file is asked for.
    void failNextDownload(const std::string&, int status) override
    {
        m_graph->failNext("GET /download/", FakeHTTPServer::reply(status, "Failed", "{}"));
    }
    void failNextUpload(int status) override
    {
        m_graph->failNext("PUT /upload/", FakeHTTPServer::reply(status, "Failed", "{}"));
    }
    void uploadFromElsewhere(const std::string& name, const std::string& bytes) override
    {
        uploadThroughNewCache<Sync::OneDriveService>(m_source.make(), name, bytes);
    }
    // Methods that use the servers must not be called after this, as both pointers are null.
    // Caches can still be made, because the base addresses were copied at construction; they then
    // point at servers that are gone.
    void stop() override
    {
        m_graph.reset();
        m_oauth.reset();
    }
    void failNextListing(int status) override
    {
        m_graph->failNext("GET /v1.0/me/drive/special/approot/children", FakeHTTPServer::reply(status, "Failed", "{}"));
    }
    void silenceListings() override { m_graph->silence("GET /v1.0/me/drive/special/approot/children"); }
    std::string accountIdOfSignIn() const override { return "u1"; }

private:
    // m_refuseToStart is read on each call, so changing it affects only caches made afterwards. An
    // account that already has a cache in m_source keeps its old endpoints.
    TCRefPtr<Sync::OneDriveCache> makeCache(const wchar_t* token) const
    {
        cpprestlib::OneDriveEndpoints endpoints;
        endpoints.graph = m_refuseToStart ? L"" : m_graphBase;
        endpoints.login = m_refuseToStart ? L"" : m_loginBase;
        return new Sync::OneDriveCache(GetPlatform(), token, endpoints, m_browser->opener());
    }
    // Only caches made here are counted in m_windowRequests; those the sync locations get from
    // m_source are not.
    TCRefPtr<Sync::OneDriveCache> makeWindowCache(const wchar_t* token) const
    {
        return countingRequests(makeCache(token), m_windowRequests);
    }
    // Replaces just this service's maker and passes the others on, so several fakes can be
    // chained. The maker holds this object's address and must not be used after the fake is gone.
    Sync::CloudDriveCacheMakers windowCaches(Sync::CloudDriveCacheMakers others) const override
    {
        others[Sync::kLocationOneDrive] = [this](const wchar_t* token) { return makeWindowCache(token); };
        return others;
    }

    std::unique_ptr<FakeBrowser> m_browser = consentingBrowser();
    // The comma expression makes sure a Qt application exists before the first server is built.
    // m_graph is declared later and so can rely on it too.
    std::unique_ptr<FakeOAuthServer> m_oauth =
        (kestrintesting::ensureQtApplication(), std::make_unique<FakeOAuthServer>("/common/oauth2/v2.0/token"));
    std::unique_ptr<FakeGraphServer> m_graph = std::make_unique<FakeGraphServer>();
    // Must stay below the servers: members are initialized in order of declaration, and these
    // copies read from them.
    std::wstring m_graphBase = m_graph->base();
    std::wstring m_loginBase = m_oauth->base();
    // Declared last so that it is destroyed first: the source is taken out and its caches are
    // released while the browser, and servers not yet stopped, still exist.
    CacheSource<Sync::OneDriveService> m_source{[this](const wchar_t* token) { return makeCache(token); }};
};

class FakeGoogleDrive : public FakeCloudDrive {
public:
    std::wstring serviceName() const override { return L"Google Drive"; }
    std::shared_ptr<CloudDriveTarget> makeTarget(const QString& refreshToken, const QString& accountId) const override
    {
        return std::make_shared<GDriveTarget>(accountId, refreshToken, "My Google Drive");
    }
    std::optional<std::string> cloudFile(const std::string& name) const override
    {
        // Trashed files and folders sit in the same list as live files, so a matching title is not
        // enough. Titles need not be unique; the first live match is returned.
        for (const auto& file : m_drive->files())
            if (file.title == name && !file.trashed && file.mimeType != "application/vnd.google-apps.folder")
                return file.content;
        return std::nullopt;
    }
    std::vector<std::string> apiRequests() const override { return linesOf(m_drive->requests()); }
    size_t requestsWithHeader(const std::string& header) const override
    {
        return countWithHeader(m_drive->requests(), header);
    }
    size_t tokenRequests() const override { return m_oauth->tokenRequests().size(); }
    std::vector<std::string> refreshTokensSent() const override { return refreshTokensIn(m_oauth->tokenRequests()); }
    // Google's client goes on after a refused refresh; Drive then refuses the request.
    void revokeNextRefresh() override
    {
        m_oauth->script(revokedReply());
        refuseNextAccountRead();
    }
    void refuseNextTokenExchange() override { m_oauth->script(revokedReply()); }
    void refuseNextAccountRead() override
    {
        m_drive->failNext("GET /drive/v2/about", FakeHTTPServer::reply(401, "Unauthorized", "{}"));
    }
    void failNextDownload(const std::string& name, int status) override
    {
        // Drive downloads go by file id, so the name has to be looked up first: a file with id
        // "f1" gives "GET /drive/v2/files/f1?alt=media". The file must already be there, as an
        // unknown name sets no failure. If several live files share the title, each gets one.
        for (const auto& file : m_drive->files())
            if (file.title == name && !file.trashed)
                m_drive->failNext("GET /drive/v2/files/" + file.id + "?alt=media",
                                  FakeHTTPServer::reply(status, "Failed", "{}"));
    }
    void failNextUpload(int status) override
    {
        m_drive->failNext("PUT /upload/drive/v2/files", FakeHTTPServer::reply(status, "Failed", "{}"));
    }
    void uploadFromElsewhere(const std::string& name, const std::string& bytes) override
    {
        uploadThroughNewCache<Sync::GoogleDriveService>(m_source.make(), name, bytes);
    }
    void stop() override
    {
        m_drive.reset();
        m_oauth.reset();
    }
    void failNextListing(int status) override
    {
        // The question mark keeps listings apart from downloads, whose path goes on with a slash
        // and the file id.
        m_drive->failNext("GET /drive/v2/files?", FakeHTTPServer::reply(status, "Failed", "{}"));
    }
    void silenceListings() override { m_drive->silence("GET /drive/v2/files?"); }
    std::string accountIdOfSignIn() const override { return "p1"; }

private:
    // One fake server plays both the token and the authorization endpoint. As with OneDrive,
    // m_refuseToStart counts at the moment the cache is made.
    TCRefPtr<Sync::GDriveCache> makeCache(const wchar_t* token) const
    {
        cpprestlib::GoogleDriveEndpoints endpoints;
        endpoints.api = m_refuseToStart ? L"" : m_apiBase;
        endpoints.token = m_refuseToStart ? L"" : m_tokenBase;
        endpoints.authorization = m_refuseToStart ? L"" : m_tokenBase;
        // A test registration: the build's may be empty.
        return new Sync::GDriveCache(GetPlatform(), token, endpoints, m_browser->opener(),
                                     {L"123456789012-test.apps.googleusercontent.com", L"GOCSPX-test"});
    }
    TCRefPtr<Sync::GDriveCache> makeWindowCache(const wchar_t* token) const
    {
        return countingRequests(makeCache(token), m_windowRequests);
    }
    // Adds the Google Drive maker to those already collected; like the OneDrive one, it is valid
    // only as long as this fake.
    Sync::CloudDriveCacheMakers windowCaches(Sync::CloudDriveCacheMakers others) const override
    {
        others[Sync::kLocationGoogleDrive] = [this](const wchar_t* token) { return makeWindowCache(token); };
        return others;
    }

    std::unique_ptr<FakeBrowser> m_browser = consentingBrowser();
    // The Qt application has to exist before this server and the Drive server below it.
    std::unique_ptr<FakeOAuthServer> m_oauth =
        (kestrintesting::ensureQtApplication(), std::make_unique<FakeOAuthServer>());
    std::unique_ptr<FakeDriveServer> m_drive = std::make_unique<FakeDriveServer>();
    std::wstring m_apiBase = m_drive->base();
    std::wstring m_tokenBase = m_oauth->base();
    // Last for the same reason as in FakeOneDrive: it has to go before the browser and servers its
    // caches use.
    CacheSource<Sync::GoogleDriveService> m_source{[this](const wchar_t* token) { return makeCache(token); }};
};

} // namespace

// The cache source is installed during construction and removed with the object, so the caller
// must hold the result for as long as its targets sync.
std::unique_ptr<FakeCloudDrive> makeFakeOneDrive() { return std::make_unique<FakeOneDrive>(); }
std::unique_ptr<FakeCloudDrive> makeFakeGoogleDrive() { return std::make_unique<FakeGoogleDrive>(); }

} // namespace clouddrivetesting
