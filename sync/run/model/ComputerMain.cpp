// One computer's Sync Now, as a process of its own: its home, settings and sync data are those the
// environment names (HOME and the XDG folders), as the program's are. The model starts it for each
// sync of each computer, so no two computers share anything a process keeps.
//
//   sync_model_computer <wallet> <password> <kill at flush or rename, 0 none> <clock ahead, seconds>
//                       <number of folders> <folder>... [password the user types when asked]...
//
// It prints where the sync log is before the run; as the run goes, each file it opens or copies to
// read ("read PATH") and each file it commits ("wrote PATH"), a line at a time so a kill loses none
// (a line the same as the one before is left out); and how many flushes and renames the run made
// after it. Exit status: 10 + the run's result; a kill ends it by SIGKILL.
#include "sync/descent/FreshWriters.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/log/SyncClock.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/KillingPlatform.h"
#include "sync/testing/TestSyncDelegate.h"
#include "walletcrypto/PasswordKeyCost.h"

#include "base/qt/ErrorObject.h"

#include <QFileInfo>
#include <QMap>
#include <QStringList>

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

// The set-up this home keeps: a two-way link of the wallet with each folder. A home copied from
// another computer keeps that computer's links, and with them their sync data folders; they are
// pointed at this computer's wallet and replicas (a folder's replica has the folder's name), as a
// home copied to the same paths on a new machine would be. A folder joined later gets a link of its
// own.
std::shared_ptr<SyncSetup> linkedSetup(const SyncLocationKinds& kinds, const QString& wallet,
                                       const QStringList& folders)
{
    auto setup = std::make_shared<SyncSetup>(kinds.targetClasses);
    setup->load();
    // A folder whose link the user removed and then added again: the removal takes the link's sync
    // data with it, and the link made anew below starts with none.
    const QStringList relinked = QString::fromLocal8Bit(qgetenv("SYNC_MODEL_RELINKED")).split(QLatin1Char('\n'));
    for (WalletTargetLink link : setup->walletTargetLinks().getAll())
        if (link.walletPath == wallet && relinked.contains(link.target->location()) &&
            setup->walletTargetLinks().setDirection(3, &link, nullptr) != 0)
            return nullptr;
    QMap<QString, QString> dataFolders; // by the folder's name
    QStringList linked;
    for (const WalletTargetLink& link : setup->walletTargetLinks().getAll()) {
        dataFolders[QFileInfo(link.target->location()).fileName()] = link.target->syncDataFolderName();
        if (link.walletPath == wallet)
            linked << link.target->location();
    }
    QStringList wanted = folders;
    linked.sort();
    wanted.sort();
    if (linked == wanted && size_t(linked.size()) == setup->walletTargetLinks().getAll().size())
        return setup;
    setup = std::make_shared<SyncSetup>(kinds.targetClasses);
    for (const QString& folder : folders) {
        const QString name = QFileInfo(folder).fileName();
        ErrorObject error;
        WalletTargetLink made = setup->walletTargetLinks().createTargetLinkFromTarget(
            std::make_shared<FolderTarget>(folder, name), wallet, nullptr, &error);
        if (!made.target || setup->walletTargetLinks().setDirection(0, &made, nullptr) != 0)
            return nullptr;
    }
    for (const WalletTargetLink& link : setup->walletTargetLinks().getAll()) {
        const QString name = QFileInfo(link.target->location()).fileName();
        if (dataFolders.contains(name))
            link.target->setSyncDataFolderName(dataFolders[name]);
    }
    setup->save();
    return setup;
}

} // namespace

int main(int argc, char** argv)
{
    const int folderCount = argc > 5 ? std::atoi(argv[5]) : 0;
    if (folderCount < 1 || argc < 6 + folderCount) {
        std::fprintf(stderr, "usage: %s wallet password killAt clockAhead folders folder... [typed password]...\n",
                     argv[0]);
        return 2;
    }
    // Like the tests that run it, a computer makes its wallets' keys at the least count: what the
    // model checks does not depend on it.
    setPasswordKeyIterationsForTesting(1);
    // A script that fills a list of fresh writers with a few copied homes sets its bound lower.
    Sync::FreshWriters::setKeptForTesting(qEnvironmentVariableIntValue("SYNC_MODEL_FRESH_WRITERS_KEPT"));
    const QString wallet = QString::fromLocal8Bit(argv[1]);
    const std::wstring password = QString::fromLocal8Bit(argv[2]).toStdWString();
    const uint64_t killAt = std::strtoull(argv[3], nullptr, 10);
    g_clockAhead = std::strtoll(argv[4], nullptr, 10);
    if (g_clockAhead != 0)
        Sync::setSyncClock(aheadClock);
    QStringList folders;
    for (int i = 0; i < folderCount; ++i)
        folders << QString::fromLocal8Bit(argv[6 + i]);

    static const SyncLocationKinds kinds;
    const std::shared_ptr<SyncSetup> setup = linkedSetup(kinds, wallet, folders);
    if (!setup) {
        std::fprintf(stderr, "the link could not be made\n");
        return 3;
    }
    synctesting::TestSyncDelegate delegate;
    // A computer without the wallet makes it from a folder's copy, a folder without it is given one;
    // another wallet is never merged.
    delegate.createAnswers = {true, true};
    for (int i = 6 + folderCount; i < argc; ++i)
        delegate.passwordAnswers.push_back(QString::fromLocal8Bit(argv[i]).toStdWString());

    // The context is made over the process platform before the killing one wraps it.
    Sync::TandrelSyncContext& context = Sync::TandrelSyncContext::instance();
    synctesting::KillingPlatform killing(killAt, synctesting::KillingPlatform::Counted::FlushesAndRenames);
    context.setPlatform(&killing);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("log %s\n", SyncMain::currentLogPath().toLocal8Bit().constData());
    killing.watch([last = std::string()](synctesting::KillingPlatform::Seen seen, const std::wstring& path) mutable {
        const bool read = seen == synctesting::KillingPlatform::Seen::Read;
        const std::string line =
            (read ? "read " : "wrote ") + QString::fromStdWString(path).toLocal8Bit().toStdString();
        if (line != last)
            std::printf("%s\n", line.c_str());
        last = line;
    });
    // A folder the run cannot reach keeps its link (and its sync data folder) and is not synced.
    const QStringList unreachable = QString::fromLocal8Bit(qgetenv("SYNC_MODEL_UNREACHABLE")).split(QLatin1Char('\n'));
    std::vector<WalletTargetLink> reached;
    for (const WalletTargetLink& link : setup->walletTargetLinks().getAll())
        if (!unreachable.contains(link.target->location()))
            reached.push_back(link);
    const SyncResult result = SyncMain::performSyncOnLinks(kinds, reached, &delegate, setup, nullptr,
                                                           std::make_shared<KnownPassword>(wallet, password));
    if (!delegate.mergeQuestions.empty())
        std::printf("asked: merge another wallet\n");
    std::printf("flushes and renames %llu\n", static_cast<unsigned long long>(killing.mutatingCalls()));
    return 10 + static_cast<int>(result);
}
