/*
 * Sets up a signed-in account by changing the process-wide DropboxClientsManager, so only one such
 * object can be in use at a time. The credentials go into a store shared with access(), which is
 * how targets and the report find them.
 */
#include "syncui/report/tests/support/FakeDropboxAccount.h"

#include "base/testing/EventLoopTesting.h"
#include "synclocations/dropbox/DropboxClientsManager.h"

#include <QDateTime>

namespace {

const QString kAppKey = QStringLiteral("q8nd2kr7vmx4zte");

// The fake's threads need the application object first.
std::string appKeyAfterQt()
{
    // Runs while the server's constructor arguments are evaluated, and so before the server
    // exists.
    kestrintesting::ensureQtApplication();
    return kAppKey.toStdString();
}

} // namespace

FakeDropboxAccount::FakeDropboxAccount()
    : server(appKeyAfterQt(), accountId.toStdString(), "Ann Example", "ann@example.com")
{
    DropboxClientsManager& manager = DropboxClientsManager::shared();
    // Clears what an earlier user of the shared manager left before the key and endpoints are set.
    manager.resetForTesting();
    manager.setupWithAppKey(kAppKey);
    sendThrough(QString::fromStdWString(server.base()).toStdString());
    // A fresh access token: no refresh is needed while the test runs.
    DropboxCredentials credentials;
    credentials.accountId = accountId;
    credentials.accessToken = QString::fromStdString(server.issueAccessToken());
    // 14400 seconds are four hours.
    credentials.expiresAt = QDateTime::currentSecsSinceEpoch() + 14400;
    m_store->save(credentials);
}

// Keeps later tests from sending requests to a server that is gone.
FakeDropboxAccount::~FakeDropboxAccount() { DropboxClientsManager::shared().resetForTesting(); }

void FakeDropboxAccount::sendThrough(const std::string& base)
{
    DropboxClientsManager::shared().setEndpoints(DropboxEndpoints::allAt(QString::fromStdString(base)));
}

std::shared_ptr<DropboxTarget> FakeDropboxAccount::target(const QString& name) const
{
    return std::make_shared<DropboxTarget>(*m_access, accountId, QString(), QStringLiteral("SLT"), name);
}
