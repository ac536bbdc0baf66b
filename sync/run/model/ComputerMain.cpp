// One computer's Sync Now, as a process of its own: its home, settings and sync data are those the
// environment names (HOME and the XDG folders), as the program's are. The model starts it for each
// sync of each computer, so no two computers share anything a process keeps.
//
//   sync_model_computer <wallet> <folder> <password> <kill at flush, 0 none> <clock ahead, seconds>
//                       [password the user types when asked]...
//
// Exit status: 10 + the run's result; a kill ends it by SIGKILL.
#include "sync/FolderTarget.h"
#include "sync/SyncClock.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncPasswordCache.h"
#include "sync/SyncSetup.h"
#include "sync/TandrelSyncContext.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/KillingPlatform.h"
#include "sync/testing/TestSyncDelegate.h"

#include "base/qt/ErrorObject.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

class KnownPassword : public Sync::SyncPasswordCache {
public:
    KnownPassword(QString path, std::wstring password) : m_path(std::move(path)), m_password(std::move(password)) {}
    QStringList walletPaths() const override { return {m_path}; }
    DBWallet::KeptPassword passwordForWallet(const QString&) const override
    {
        DBWallet::KeptPassword password;
        password.assign(m_password.c_str());
        return password;
    }

private:
    QString m_path;
    std::wstring m_password;
};

std::time_t g_clockAhead = 0;
std::time_t aheadClock() { return std::time(nullptr) + g_clockAhead; }

// The set-up this home keeps. A home copied from another computer keeps that computer's link, and
// with it its sync data folder; it is pointed at this computer's wallet and replica, as a home
// copied to the same path on a new machine would be.
std::shared_ptr<SyncSetup> linkedSetup(const SyncLocationKinds& kinds, const QString& wallet, const QString& folder)
{
    auto setup = std::make_shared<SyncSetup>(kinds.targetClasses);
    setup->load();
    const std::vector<WalletTargetLink> stored = setup->walletTargetLinks().getAll();
    if (stored.size() == 1 && stored[0].walletPath == wallet && stored[0].target->location() == folder)
        return setup;
    const QString dataFolder = stored.empty() ? QString() : stored[0].target->syncDataFolderName();
    setup = std::make_shared<SyncSetup>(kinds.targetClasses);
    ErrorObject error;
    WalletTargetLink made = setup->walletTargetLinks().createTargetLinkFromTarget(
        std::make_shared<FolderTarget>(folder, QStringLiteral("Shared")), wallet, nullptr, &error);
    if (!made.target || setup->walletTargetLinks().setDirection(0, &made, nullptr) != 0)
        return nullptr;
    if (!dataFolder.isEmpty())
        for (const WalletTargetLink& link : setup->walletTargetLinks().getAll())
            link.target->setSyncDataFolderName(dataFolder);
    setup->save();
    return setup;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s wallet folder password killAt clockAhead [typed password]...\n", argv[0]);
        return 2;
    }
    const QString wallet = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const std::wstring password = QString::fromLocal8Bit(argv[3]).toStdWString();
    const uint64_t killAt = std::strtoull(argv[4], nullptr, 10);
    g_clockAhead = std::strtoll(argv[5], nullptr, 10);
    if (g_clockAhead != 0)
        Sync::setSyncClock(aheadClock);

    static const SyncLocationKinds kinds;
    const std::shared_ptr<SyncSetup> setup = linkedSetup(kinds, wallet, folder);
    if (!setup) {
        std::fprintf(stderr, "the link could not be made\n");
        return 3;
    }
    synctesting::TestSyncDelegate delegate;
    // A computer without the wallet makes it from the folder's copy; another wallet is never merged.
    delegate.createAnswers = {true};
    for (int i = 6; i < argc; ++i)
        delegate.passwordAnswers.push_back(QString::fromLocal8Bit(argv[i]).toStdWString());

    // The context is made over the process platform before the killing one wraps it.
    Sync::TandrelSyncContext& context = Sync::TandrelSyncContext::instance();
    std::unique_ptr<synctesting::KillingPlatform> killing;
    if (killAt != 0) {
        killing = std::make_unique<synctesting::KillingPlatform>(killAt, synctesting::KillingPlatform::Counted::Flushes);
        context.setPlatform(killing.get());
    }
    const SyncResult result = SyncMain::performSyncOnLinks(kinds, setup->walletTargetLinks().getAll(), &delegate, setup,
                                                           nullptr, std::make_shared<KnownPassword>(wallet, password));
    if (!delegate.mergeQuestions.empty())
        std::printf("asked: merge another wallet\n");
    return 10 + static_cast<int>(result);
}
