// A two-way sync of two 10,000-card wallets in 200 categories (format 13, with passwords) that
// share one last-sync base and carry 100 changes on each side: adds, edits, deletes and a few
// edits of the same cards on both sides. Each iteration syncs fresh copies of the three files;
// the copying is outside the timed part. Opens, unlocks, the merge and the commits are inside.
//
// BM_WholeRunOf10000Cards runs the same pair through the whole sync run (SyncMain, with one two-way
// folder link): opens, unlocks, backups, the merge, the commits and the sync log. Its settings, sync
// log and sync data go to private folders of the benchmark.
//
// The wallets go into $KESTRIN_BENCH_DIR, else a new folder under the current one: a RAM-backed
// folder such as a tmpfs /tmp would make every flush free.
#include "MedianTimeReporter.h"

#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "base/qt/ErrorObject.h"
#include "sync/AttachedFileManager.h"
#include "sync/FolderTarget.h"
#include "sync/LastSyncView.h"
#include "sync/LocalWalletView.h"
#include "sync/SyncDataFolder.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncPasswordCache.h"
#include "sync/SyncQaLog.h"
#include "sync/SyncSetup.h"
#include "sync/SyncWallets.h"
#include "sync/TandrelSyncContext.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/RecordingLog.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kCategories = 200;
constexpr int kCardsPerCategory = 50;
const wchar_t* const kPassword = L"bench password";

std::wstring wide(const QString& text) { return text.toStdWString(); }

uint32_t change(DBWallet::Wallet& wallet, const std::function<uint32_t()>& work)
{
    if (uint32_t code = wallet.beginTransaction(true))
        return code;
    return wallet.endTransaction(work());
}

// Opens an existing wallet with the password.
bool openWallet(DBWallet::Wallet& wallet, const QString& path)
{
    bool created = false;
    return wallet.openFile(wide(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0) == 0 &&
           wallet.providePassword(kPassword) == 0;
}

uint32_t editCard(DBWallet::Wallet& wallet, uint64_t id, const wchar_t* notes)
{
    DBWallet::DDCardRec card;
    if (uint32_t code = wallet.getCard(id, card))
        return code;
    if (uint32_t code = card.DecryptWith(*wallet.getCryptor()))
        return code;
    card.setReadable(true);
    if (uint32_t code = card.SetCharField(DBWallet::DDCardRec::NOTES, notes))
        return code;
    return wallet.updateCard(id, card, true);
}

uint32_t addCard(DBWallet::Wallet& wallet, uint64_t category, const std::wstring& name)
{
    DBWallet::DDCardRec card;
    if (uint32_t code = card.CreateCard(name.c_str(), category, 1, ~uint64_t(0)))
        return code;
    if (uint32_t code = card.SetCharField(DBWallet::DDCardRec::NOTES, L"new"))
        return code;
    return wallet.addCard(card, true);
}

// 100 changes on one side: 35 edits, 30 adds, 30 deletes, 5 edits of cards the other side edits too.
bool changeSide(const QString& path, const std::vector<uint64_t>& cards, const std::vector<uint64_t>& categories,
                int first, const wchar_t* tag)
{
    DBWallet::Wallet wallet;
    if (!openWallet(wallet, path))
        return false;
    const uint32_t code = change(wallet, [&]() -> uint32_t {
        for (int i = 0; i < 35; ++i)
            if (uint32_t c = editCard(wallet, cards[size_t(first + i * 7)], tag))
                return c;
        for (int i = 0; i < 30; ++i)
            if (uint32_t c =
                    addCard(wallet, categories[size_t(i)], std::wstring(tag) + L" added " + std::to_wstring(i)))
                return c;
        for (int i = 0; i < 30; ++i)
            if (uint32_t c = wallet.deleteCard(cards[size_t(first + 3 + i * 7)], true, nullptr))
                return c;
        for (int i = 0; i < 5; ++i)
            if (uint32_t c = editCard(wallet, cards[size_t(9000 + i)], tag))
                return c;
        return 0;
    });
    wallet.close();
    return code == 0;
}

// The three template files, made once: a synced pair and its base, then changes on both sides.
class SyncFixture {
public:
    SyncFixture()
    {
        platformlibposix::initPosixPlatform();
        const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
        folder = QDir(chosen && *chosen ? QString::fromLocal8Bit(chosen) : m_scratch.path());
        for (const char* name : {"T-Local.wlt", "T-Remote.wlt", "T-Local.wlt.lastsync"})
            QFile::remove(folder.filePath(name));
        ok = build();
    }

    bool build()
    {
        const QString local = folder.filePath("T-Local.wlt");
        std::vector<uint64_t> cards, categories;
        {
            DBWallet::Wallet wallet;
            bool created = true;
            if (wallet.openFile(wide(local).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0))
                return false;
            uint32_t code = change(wallet, [&] { return wallet.setPassword(kPassword); });
            code = code ? code : change(wallet, [&]() -> uint32_t {
                if (uint32_t c = wallet.loadCategories())
                    return c;
                for (int c = 0; c < kCategories; ++c) {
                    auto* category = new DBWallet::Category;
                    category->setName(wide(QString("Category %1").arg(c)).c_str());
                    category->setId(DBWallet::newUniqueId());
                    categories.push_back(category->getId());
                    if (uint32_t r = wallet.appendCategory(category))
                        return r;
                    for (int n = 0; n < kCardsPerCategory; ++n) {
                        DBWallet::DDCardRec card;
                        if (uint32_t r = card.CreateCard(wide(QString("Card %1").arg(n)).c_str(), categories.back(), 1,
                                                         ~uint64_t(0)))
                            return r;
                        if (uint32_t r = card.SetCharField(DBWallet::DDCardRec::NOTES, L"notes of the card"))
                            return r;
                        cards.push_back(card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID));
                        if (uint32_t r = wallet.addCard(card, true))
                            return r;
                    }
                }
                return 0;
            });
            wallet.close();
            if (code)
                return false;
        }
        // The remote and the base come from a first sync.
        bool changed = false;
        if (!sync(local, folder.filePath("T-Remote.wlt"), folder.filePath("T-Local.wlt.lastsync"),
                  Sync::kSyncLocalOverwritesRemote, changed))
            return false;
        return changeSide(local, cards, categories, 0, L"local") &&
               changeSide(folder.filePath("T-Remote.wlt"), cards, categories, 4000, L"remote");
    }

    static bool sync(const QString& local, const QString& remote, const QString& base, uint32_t direction,
                     bool& changed)
    {
        Sync::AttachedFileManager::Scope files;
        synctesting::RecordingLog log;
        Sync::LocalWalletView localSide(wide(local).c_str(), nullptr);
        Sync::FolderWalletView remoteSide(wide(remote).c_str(), L"Bench");
        Sync::LastSyncView baseSide(Sync::TandrelSyncContext::instance(), wide(base).c_str(), true);
        localSide.setPassword(kPassword);
        remoteSide.setPassword(kPassword);
        const bool done = Sync::syncWallets(localSide, remoteSide, baseSide, direction, log,
                                            Sync::SyncQaLog::instance(), changed, nullptr);
        if (done)
            baseSide.finish();
        return done && !log.hasErrors();
    }

    bool copyFresh()
    {
        for (const char* name : {"Local.wlt", "Remote.wlt", "Local.wlt.lastsync"}) {
            QFile::remove(folder.filePath(name));
            if (!QFile::copy(folder.filePath(QString("T-") + name), folder.filePath(name)))
                return false;
        }
        return true;
    }

    QDir folder;
    bool ok = false;

private:
    QTemporaryDir m_scratch{QDir::currentPath() + "/bench_sync-XXXXXX"};
};

void BM_TwoWaySyncOf10000Cards(benchmark::State& state)
{
    static SyncFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the wallets could not be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!fixture.copyFresh()) {
            state.SkipWithError("the wallets could not be copied");
            return;
        }
        state.ResumeTiming();
        bool changed = false;
        if (!SyncFixture::sync(fixture.folder.filePath("Local.wlt"), fixture.folder.filePath("Remote.wlt"),
                               fixture.folder.filePath("Local.wlt.lastsync"), Sync::kSyncTwoWay, changed) ||
            !changed) {
            state.SkipWithError("the sync failed");
            return;
        }
    }
}
BENCHMARK(BM_TwoWaySyncOf10000Cards)->Unit(benchmark::kMillisecond)->Iterations(3);

class BenchPasswordCache : public Sync::SyncPasswordCache {
public:
    QStringList walletPaths() const override { return {QStringLiteral("Local.wlt")}; }
    DBWallet::KeptPassword passwordForWallet(const QString&) const override
    {
        DBWallet::KeptPassword password;
        password.assign(kPassword);
        return password;
    }
};

void BM_WholeRunOf10000Cards(benchmark::State& state)
{
    static SyncFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the wallets could not be made");
        return;
    }
    // The run's settings, log and sync data stay out of the user's folders.
    static QTemporaryDir privateFolders;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        QDir(privateFolders.path()).mkpath(QString::fromLatin1(name));
        qputenv(name, (privateFolders.path() + "/" + name).toLocal8Bit());
    }
    const auto passwords = std::make_shared<BenchPasswordCache>();
    const QString remoteFolder = fixture.folder.filePath("remote");
    QDir().mkpath(remoteFolder);
    const SyncLocationKinds folders;
    auto setup = std::make_shared<SyncSetup>(folders.targetClasses);
    auto target = std::make_shared<FolderTarget>(remoteFolder, QStringLiteral("Bench"));
    ErrorObject error;
    WalletTargetLink link = setup->walletTargetLinks().createTargetLinkFromTarget(
        target, fixture.folder.filePath("Local.wlt"), nullptr, &error);
    const QString lastSync =
        QString::fromStdWString(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString())) +
        "/Local.wlt.lastsync";
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(remoteFolder + "/Local.wlt");
        QFile::remove(lastSync);
        if (!fixture.copyFresh() ||
            !QFile::rename(fixture.folder.filePath("Remote.wlt"), remoteFolder + "/Local.wlt") ||
            !QFile::rename(fixture.folder.filePath("Local.wlt.lastsync"), lastSync)) {
            state.SkipWithError("the wallets could not be copied");
            return;
        }
        state.ResumeTiming();
        if (SyncMain::performSyncOnLinks(folders, setup->walletTargetLinks().getAll(), nullptr, setup, nullptr,
                                         passwords) == SyncResult::Failed) {
            state.SkipWithError("the run failed");
            return;
        }
    }
}
BENCHMARK(BM_WholeRunOf10000Cards)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double merge = reporter.time("BM_TwoWaySyncOf10000Cards");
    const double run = reporter.time("BM_WholeRunOf10000Cards");
    if (merge > 0 || run > 0)
        std::printf("\nTwo-way sync of 10,000 cards, 100 changes a side: the merge %.0f ms, the whole sync run %.0f ms "
                    "(no goal set)\n",
                    merge, run);
    benchmark::Shutdown();
    return 0;
}
