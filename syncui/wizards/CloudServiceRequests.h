#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/CloudDriveCacheMakers.h"
#include "sync/api/CloudWalletProtocol.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CloudServiceCache;
struct CloudDrive;
class QObject;
class Target;

// The cloud-drive wizard's requests to its service (OneDrive, Google Drive) about the selected
// account, through one service cache made on first use. Results: 0 success, 2 the account no
// longer authorizes Kestrin, any other a failure with its error (when there is one).
class CloudServiceRequests {
public:
    // The service cache's core cache is made by these makers.
    explicit CloudServiceRequests(const Sync::CloudDriveCacheMakers& makers) : m_makers(makers) {}

    using Error = std::optional<ErrorObject>;
    using ResultCompletion = std::function<void(uint32_t, const Error&)>;
    using LoginCompletion = std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)>;
    using ListCompletion = std::function<void(uint32_t, const Error&, const QStringList&)>;

    void setDrive(const CloudDrive* drive) { m_drive = drive; }

    // The service's sign-in, run over the window.
    void login(QObject* window, const std::shared_ptr<Target>& account, LoginCompletion completion);
    void checkAuthorization(const std::shared_ptr<Target>& account, ResultCompletion completion);
    void listCloudWallets(const std::shared_ptr<Target>& account, ListCompletion completion);
    // The cloud wallet of that name at the account; null before any request.
    std::shared_ptr<CloudWalletProtocol> cloudWallet(const QString& name);
    // Forgets the cache, and with it the answers still to come.
    void drop();

    // The drive's name; empty before a drive is set.
    QString serviceName() const;

    // Whether a log-in failure is shown (cancelled and not-authorized are not).
    static bool showsLoginFailure(const ErrorObject& error);

private:
    // The cache for the account; null before a drive is set.
    CloudServiceCache* cache(const std::shared_ptr<Target>& account);

    const Sync::CloudDriveCacheMakers& m_makers;
    const CloudDrive* m_drive = nullptr;
    std::shared_ptr<CloudServiceCache> m_cache;
};
