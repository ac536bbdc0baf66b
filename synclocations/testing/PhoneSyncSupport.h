#pragma once
#include "sync/api/SyncDeviceFinder.h"
#include "sync/api/SyncResult.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/FtpWalletView.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace synctesting {
class TestSyncDelegate;
}

namespace phonetest {

// Every wallet of the list has the password "secret".
class SecretPasswords : public Sync::SyncPasswordCache {
public:
    explicit SecretPasswords(QStringList paths) : m_paths(std::move(paths)) {}
    QStringList walletPaths() const override { return m_paths; }
    DBWallet::KeptPassword passwordForWallet(const QString&) const override;

private:
    QStringList m_paths;
};

// Links the wallet two-way with the target in the set-up.
void linkTwoWay(SyncSetup& setup, const std::shared_ptr<Target>& target, const std::wstring& walletPath);
// One run over every link of the set-up, with the passwords known, the devices the finder announces
// and the program's FTP views; what the run returned.
SyncResult runSync(const std::shared_ptr<SyncSetup>& setup, synctesting::TestSyncDelegate* delegate,
                   std::shared_ptr<Sync::SyncPasswordCache> passwords,
                   const std::shared_ptr<SyncDeviceFinder>& availableTargets = nullptr);
// The run's sync log.
QString readSyncLog();

// Turns the QA log and its file on or off; the file's path.
std::string enableQaLogFile(bool enable);

// An FTP view whose phone answer a test sets, with its working copy in reach.
class TestFtpView : public Sync::FtpWalletView {
public:
    using FtpWalletView::FtpWalletView;
    bool isIPhone() override { return phone; }
    std::wstring workingCopy() const { return m_path; }
    bool phone = false;
};

// "ftp://user:password@127.0.0.1:port/name".
std::wstring ftpAddress(int port, const char* name, const char* user = "syncuser", const char* password = "syncpass");

} // namespace phonetest
