#pragma once
#include "base/testing/EventLoopTesting.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeDropboxServer.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include <memory>
#include <optional>
#include <thread>

namespace dropboxtesting {

inline const QString kAppKey = QStringLiteral("q8nd2kr7vmx4zte");
inline const QString kAccountId = QStringLiteral("dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc");

// The delegate of a transfer: every call with the thread it came on and whether the call that
// started the request had returned by then.
class RecordingDelegate : public DropboxTransferDelegate {
public:
    void LoginCompleted(const LoginCompletedEventArgs& args) override
    {
        record("LoginCompleted", args);
        account = args.accountInfo();
    }
    void AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs& args) override
    {
        record("AuthorizationCheckCompleted", args);
        account = args.accountInfo();
    }
    void GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs& args) override
    {
        record("GetDropboxCloudWalletsCompleted", args);
        wallets = args.dropboxCloudWallets();
    }
    void DownloadWalletCompleted(const DownloadWalletCompletedEventArgs& args) override
    {
        record("DownloadWalletCompleted", args);
        revision = args.revision();
    }
    void UploadWalletCompleted(const UploadWalletCompletedEventArgs& args) override
    {
        record("UploadWalletCompleted", args);
        revision = args.revision();
    }
    void DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs& args) override
    {
        record("DoesWalletExistCompleted", args);
        exists = args.walletExists();
    }
    void GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs& args) override
    {
        record("GetWalletRevisionCompleted", args);
        revision = args.revision();
    }
    void authorizeFromViewController() override
    {
        if (transfer)
            transfer->verifyLoginWithController();
    }

    // Waits for the next call; false after the time-out.
    bool waitForCall(int timeoutMilliseconds = 10000)
    {
        const int before = seen;
        const bool arrived = kestrintesting::runEventsUntil([&] { return calls.size() > before; }, timeoutMilliseconds);
        seen = int(calls.size());
        return arrived;
    }

    DropboxFileTransfer2* transfer = nullptr;
    bool starterReturned = false;
    QStringList calls;
    int seen = 0;
    uint32_t result = 99;
    std::optional<ErrorObject> error;
    std::thread::id thread;
    bool afterStarter = false;
    DropboxAccountInfo account;
    QStringList wallets;
    QString revision;
    bool exists = false;

private:
    void record(const char* name, const EventArgs& args)
    {
        calls << QLatin1String(name);
        result = args.result();
        error = args.error();
        thread = std::this_thread::get_id();
        afterStarter = starterReturned;
    }
};

// The lines the client writes to the system log.
class DropboxLogLines {
public:
    DropboxLogLines()
    {
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&DropboxLogLines::handle);
    }
    ~DropboxLogLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker locker(&s_lock);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        QMutexLocker locker(&s_lock);
        if (s_lines && context.category && QLatin1String(context.category) == QLatin1String("kestrin.dropbox"))
            s_lines->append(text);
    }
    QStringList m_lines;
    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_lock;
};

// Made first, so that the servers' threads find the application.
struct QtFirst {
    QtFirst() { kestrintesting::ensureQtApplication(); }
};

// A fake Dropbox of one account, the process's Dropbox set-up pointed at it, and an access of an
// in-memory credential store and the fake browser for the clients a test makes.
class FakeDropboxTest : public ::testing::Test, private QtFirst {
protected:
    FakeDropboxTest()
    {
        DropboxClientsManager& manager = DropboxClientsManager::shared();
        manager.resetForTesting();
        manager.setupWithAppKey(kAppKey);
        manager.setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(dropbox.base())));
        browser.onOpen([this](const resttesting::FakeBrowser& opened) {
            return dropbox.consentRedirectTarget(opened.openedUrl());
        });
    }
    ~FakeDropboxTest() override
    {
        kestrintesting::runEventsUntil([this] { return browser.visitsDone(); });
        DropboxClientsManager::shared().resetForTesting();
    }

    // Credentials of the account as a sign-in leaves them, with the access token valid for `lifetime`.
    void storeSignedInAccount(int64_t lifetime = 14400)
    {
        DropboxCredentials credentials;
        credentials.accountId = kAccountId;
        credentials.accessToken = QString::fromStdString(dropbox.issueAccessToken());
        credentials.refreshToken = QString::fromStdString(signInRefreshToken());
        credentials.expiresAt = QDateTime::currentSecsSinceEpoch() + lifetime;
        store->save(credentials);
    }

    // A refresh token the fake knows, from a code exchange made by a real sign-in.
    std::string signInRefreshToken()
    {
        RecordingDelegate delegate;
        DropboxFileTransfer2 transfer(access, &delegate);
        transfer.verifyLoginWithController();
        EXPECT_TRUE(delegate.waitForCall());
        store->remove(kAccountId);
        return dropbox.lastRefreshToken();
    }

    resttesting::FakeDropboxServer dropbox{kAppKey.toStdString(), kAccountId.toStdString(), "Ann Example",
                                           "ann@example.com"};
    std::shared_ptr<MemoryDropboxCredentialStore> store = std::make_shared<MemoryDropboxCredentialStore>();
    resttesting::FakeBrowser browser;
    DropboxAccountAccess access{store, browser.opener()};
};

} // namespace dropboxtesting
