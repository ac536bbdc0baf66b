#pragma once
#include "rest/testing/CountingHTTPClient.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clouddrivetesting {

// The account id of the fake's targets unless a test gives another.
constexpr const char* kAccountId = "acct";

// One cloud-drive service on 127.0.0.1 as the locations see it: the fake API and token servers,
// and the caches of its accounts, which the locations find in place of the process's registry
// while the object lives.
class FakeCloudDrive {
public:
    virtual ~FakeCloudDrive() = default;

    // "OneDrive" or "Google Drive".
    virtual std::wstring serviceName() const = 0;
    // A target of the service's account (by default "acct") with the refresh token.
    virtual std::shared_ptr<CloudDriveTarget> makeTarget(const QString& refreshToken,
                                                         const QString& accountId = kAccountId) const = 0;
    // The content of the named file in the application folder, when there is one.
    virtual std::optional<std::string> cloudFile(const std::string& name) const = 0;
    // "METHOD target" of every request to the API server, in order.
    virtual std::vector<std::string> apiRequests() const = 0;
    // How many requests to the API server carried the header.
    virtual size_t requestsWithHeader(const std::string& header) const = 0;
    virtual size_t tokenRequests() const = 0;
    // The refresh tokens the token server was sent, in order.
    virtual std::vector<std::string> refreshTokensSent() const = 0;
    // The next token refresh is refused as for a revoked account.
    virtual void revokeNextRefresh() = 0;
    // The next read of the account (the last step of a sign-in) is refused as unauthorised.
    virtual void refuseNextAccountRead() = 0;
    // The next sign-in's exchange of its code for tokens is refused ("invalid_grant").
    virtual void refuseNextTokenExchange() = 0;
    // The next download of the named file gets this status.
    virtual void failNextDownload(const std::string& name, int status) = 0;
    // The next upload of a file's content gets this status.
    virtual void failNextUpload(int status) = 0;
    // Another computer puts these bytes under the name (a newer version).
    virtual void uploadFromElsewhere(const std::string& name, const std::string& bytes) = 0;
    // Nothing answers from now on.
    virtual void stop() = 0;
    // The next file listing gets this status.
    virtual void failNextListing(int status) = 0;
    // File listings get no answer at all from now on (the connection stays open).
    virtual void silenceListings() = 0;

    // The makers of caches outside the registry (the windows' wrappers), the others' with this
    // service's added: its caches talk to these servers, sign in through a fake browser that the
    // user lets through, and, once asked, start no request at all.
    virtual Sync::CloudDriveCacheMakers windowCaches(Sync::CloudDriveCacheMakers others = {}) const = 0;
    void refuseToStartRequests() { m_refuseToStart = true; }
    // The requests of those caches that have not ended yet: a test that let its window go waits for
    // none to be left.
    int windowRequestsUnderWay() const { return *m_windowRequests; }
    // The account id and e-mail the fake's account record gives.
    virtual std::string accountIdOfSignIn() const = 0;

protected:
    bool m_refuseToStart = false;
    resttesting::CountingHTTPClient::Counter m_windowRequests = resttesting::CountingHTTPClient::newCounter();
};

std::unique_ptr<FakeCloudDrive> makeFakeOneDrive();
std::unique_ptr<FakeCloudDrive> makeFakeGoogleDrive();

} // namespace clouddrivetesting
