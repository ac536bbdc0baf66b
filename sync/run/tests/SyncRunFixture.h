#pragma once
#include "base/testing/ScratchFolder.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/TestSyncDelegate.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace runtest {

// The application's password cache during a run: one wallet is known.
class TestPasswordCache : public Sync::SyncPasswordCache {
public:
    TestPasswordCache(QString path, const wchar_t* password) : m_path(std::move(path)), m_password(password) {}
    QStringList walletPaths() const override { return {m_path}; }
    DBWallet::KeptPassword passwordForWallet(const QString&) const override;

private:
    QString m_path;
    std::wstring m_password;
};

// A wide path as the file system library takes it.
inline std::filesystem::path pathOf(const std::wstring& wide) { return QString::fromStdWString(wide).toStdString(); }

// The sync log as the application shows it.
QString readLog();
// What the runs are handed of the locations: folders, without FTP views.
const SyncLocationKinds& folderKinds();
// The newest run's part of the log.
QString newestRun();

// A local wallet "L/Home.wlt" linked with a folder location "R" ("Backup") in a set-up of its own;
// each run goes through SyncMain::performSyncOnLinks, what Sync Now calls.
class SyncRunTest : public ::testing::Test {
protected:
    SyncRunTest();
    ~SyncRunTest() override;

    void link(int32_t direction = 0);
    void run(synctesting::TestSyncDelegate* delegate);
    // The application knows the local wallet's password.
    void knowPassword(const wchar_t* password = L"secret");
    // Knows the password, links the wallet two ways and runs once: the user agrees to make the
    // folder's copy.
    void linkAndCopyOut();
    // The ".lastsync" copy of the link.
    std::wstring lastSyncPath() const;

    ScratchFolder scratch;
    std::wstring home, remote;
    std::shared_ptr<FolderTarget> target;
    std::shared_ptr<SyncSetup> setup = std::make_shared<SyncSetup>(folderKinds().targetClasses);
    // The passwords the application closed the wallets with; none until knowPassword.
    std::shared_ptr<Sync::SyncPasswordCache> passwords;
    // What the last run returned.
    SyncResult result = SyncResult::Failed;
};

} // namespace runtest
