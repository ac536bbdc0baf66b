// Sync Now of one wallet with a folder, beside `keepassxc-cli merge` on the same data: wallets of
// 10,000 and 40,000 cards in 200 categories (format 13, with passwords), synced before, then with
// nothing to merge, or with 100 changes on each side (35 edits, 30 adds, 30 deletes and 5 edits of
// cards the other side edits too).
//
// Kestrin's figure is the whole run in this process (SyncMain with one two-way folder link: opens,
// unlocks, backups, the checks, the merge, the commits and the sync log). KeePassXC's is
// `keepassxc-cli merge` of the remote database into the local one, a whole process, on databases
// of the same entries, groups and changes, imported from KeePass XML. Both sides' password keys take
// the time the wallet's key derivation was measured to take here (KeePassXC's import is told it).
// The two alternate, round after round, so that a change in the machine's load reaches both; each
// round starts from fresh copies of the files, copied outside the timed part. Each side's processor
// time is kept too (cpu_ms: this process's for the run, the child's for KeePassXC), which a shared
// machine's load moves less than the wall time.
//
// Everything goes into a new folder under $KESTRIN_BENCH_DIR (else the current folder), removed at
// the end: any number of runs can use one benchmark folder. The run's settings, sync log and sync
// data go to private folders too. A disk-backed folder is wanted: a tmpfs would make every flush
// free. Without keepassxc-cli (Debian's keepassxc, installed by tools/bench) Kestrin is measured
// alone and the comparison says why it is missing.
#include "ChildProcess.h"
#include "KeePassXc.h"
#include "Median.h"

#include "base/ByteBuffer.h"
#include "base/posix/PosixPlatform.h"
#include "base/qt/ErrorObject.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/RecordingLog.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "walletcrypto/Pbkdf2.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kCategories = 200;
constexpr int kRounds = 5;
const wchar_t* const kPassword = L"bench password";
const char* const kPasswordText = "bench password";

// Which cards each side changes, by their place in creation order (the same for every size).
constexpr int kLocalFirst = 0;
constexpr int kRemoteFirst = 4000;
constexpr int kBothEditedFirst = 9000;
constexpr uint32_t kNothingToCompact = 25;
constexpr int kEdits = 35, kAdds = 30, kDeletes = 30, kBothEdited = 5;

int editedCard(int first, int i) { return first + i * 7; }
int deletedCard(int first, int i) { return first + 3 + i * 7; }

std::wstring wide(const QString& text) { return text.toStdWString(); }

QString benchFolder()
{
    const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
    return chosen && *chosen ? QString::fromLocal8Bit(chosen) : QDir::currentPath();
}

// Copies `from` over `to`.
bool copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

uint32_t change(DBWallet::Wallet& wallet, const std::function<uint32_t()>& work)
{
    if (uint32_t code = wallet.beginTransaction(true))
        return code;
    return wallet.endTransaction(work());
}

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

QString sideTag(bool local) { return local ? QStringLiteral("local") : QStringLiteral("remote"); }

// One side's 100 changes.
bool changeSide(const QString& path, const std::vector<uint64_t>& cards, const std::vector<uint64_t>& categories,
                bool local)
{
    DBWallet::Wallet wallet;
    if (!openWallet(wallet, path))
        return false;
    const int first = local ? kLocalFirst : kRemoteFirst;
    const std::wstring tag = wide(sideTag(local));
    const uint32_t code = change(wallet, [&]() -> uint32_t {
        for (int i = 0; i < kEdits; ++i)
            if (uint32_t c = editCard(wallet, cards[size_t(editedCard(first, i))], tag.c_str()))
                return c;
        for (int i = 0; i < kAdds; ++i)
            if (uint32_t c = addCard(wallet, categories[size_t(i)], tag + L" added " + std::to_wstring(i)))
                return c;
        for (int i = 0; i < kDeletes; ++i)
            if (uint32_t c = wallet.deleteCard(cards[size_t(deletedCard(first, i))], true, nullptr))
                return c;
        for (int i = 0; i < kBothEdited; ++i)
            if (uint32_t c = editCard(wallet, cards[size_t(kBothEditedFirst + i)], tag.c_str()))
                return c;
        return 0;
    });
    // As the application leaves a wallet it closes.
    const uint32_t compacted = code ? code : wallet.compact();
    wallet.close();
    return code == 0 && (compacted == 0 || compacted == kNothingToCompact);
}

double clockMilliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double threadMilliseconds() { return clockMilliseconds(CLOCK_THREAD_CPUTIME_ID); }
double processMilliseconds() { return clockMilliseconds(CLOCK_PROCESS_CPUTIME_ID); }

// The processor time of one derivation of the wallet's password key, the median of three.
double derivationMilliseconds(uint32_t iterations)
{
    const uint8_t salt[32] = {1, 2, 3};
    uint8_t key[32];
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        const double start = threadMilliseconds();
        pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(kPasswordText), uint32_t(std::strlen(kPasswordText)), salt,
                       sizeof salt, key, sizeof key, iterations);
        runs.push_back(threadMilliseconds() - start);
    }
    return median(runs);
}

// KeePass XML of the same data: a group per category, an entry per card with its name and notes,
// every time stamp given, so that the two databases differ only by the changes. Entry n has the
// UUID of n + 1; a side's added entries come after every card.
class KeePassData {
public:
    explicit KeePassData(int cards) : m_cards(cards) {}

    // The XML of the synced state, or of one side after its changes.
    std::string xml(std::optional<bool> changedSide) const
    {
        std::vector<std::string> notes(size_t(m_cards), "notes of the card");
        std::vector<bool> deleted(size_t(m_cards), false);
        std::vector<std::vector<std::string>> added(kCategories);
        std::string deletions;
        int firstAdded = m_cards;
        const char* when = kSynced;
        if (changedSide) {
            const bool local = *changedSide;
            const int first = local ? kLocalFirst : kRemoteFirst;
            const std::string tag = sideTag(local).toStdString();
            when = local ? kLocalChange : kRemoteChange;
            firstAdded += local ? 0 : kAdds;
            for (int i = 0; i < kEdits; ++i)
                notes[size_t(editedCard(first, i))] = tag;
            for (int i = 0; i < kBothEdited; ++i)
                notes[size_t(kBothEditedFirst + i)] = tag;
            for (int i = 0; i < kDeletes; ++i) {
                const int card = deletedCard(first, i);
                deleted[size_t(card)] = true;
                deletions += "<DeletedObject><UUID>" + uuid(card) + "</UUID><DeletionTime>" + when +
                             "</DeletionTime></DeletedObject>\n";
            }
            for (int i = 0; i < kAdds; ++i)
                added[size_t(i)].push_back(entry(firstAdded + i, tag + " added " + std::to_string(i), "new", when));
        }
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta><Generator>bench"
                           "</Generator></Meta><Root><Group><UUID>" +
                           uuid(-1) + "</UUID><Name>Root</Name>" + kKeePassKdbx4Marker + times(kSynced) + "\n";
        const int perCategory = m_cards / kCategories;
        for (int c = 0; c < kCategories; ++c) {
            text += "<Group><UUID>" + uuid(-2 - c) + "</UUID><Name>Category " + std::to_string(c) + "</Name>" +
                    times(kSynced) + "\n";
            for (int n = 0; n < perCategory; ++n) {
                const int card = c * perCategory + n;
                if (deleted[size_t(card)])
                    continue;
                text += entry(card, "Card " + std::to_string(n), notes[size_t(card)],
                              notes[size_t(card)] == "notes of the card" ? kSynced : when);
            }
            for (const std::string& more : added[size_t(c)])
                text += more;
            text += "</Group>\n";
        }
        return text + "</Group><DeletedObjects>" + deletions + "</DeletedObjects></Root></KeePassFile>\n";
    }

private:
    static constexpr const char* kSynced = "2024-01-01T00:00:00Z";
    static constexpr const char* kLocalChange = "2024-01-02T00:00:00Z";
    static constexpr const char* kRemoteChange = "2024-01-03T00:00:00Z";

    // Sixteen bytes in Base64 from a number: entries from 0 up, groups below 0.
    static std::string uuid(int n)
    {
        const QByteArray bytes = QByteArray::number(n).rightJustified(16, '0');
        return bytes.toBase64().toStdString();
    }
    static std::string times(const char* when)
    {
        return std::string("<Times><CreationTime>") + kSynced + "</CreationTime><LastModificationTime>" + when +
               "</LastModificationTime><LastAccessTime>" + when + "</LastAccessTime><LocationChanged>" + kSynced +
               "</LocationChanged></Times>";
    }
    static std::string entry(int n, const std::string& title, const std::string& notes, const char* when)
    {
        return "<Entry><UUID>" + uuid(n) + "</UUID><String><Key>Title</Key><Value>" + title +
               "</Value></String><String><Key>Notes</Key><Value>" + notes + "</Value></String>" + times(when) +
               "</Entry>\n";
    }

    int m_cards;
};

bool importKeePass(const std::string& xml, const QString& folder, const QString& name, int milliseconds)
{
    const QString xmlPath = QDir(folder).filePath(name + ".xml");
    QFile file(xmlPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.data(), qint64(xml.size())) != qint64(xml.size()))
        return false;
    file.close();
    const bool made =
        importKeePassXml(xmlPath.toStdString(), QDir(folder).filePath(name).toStdString(), kPasswordText, milliseconds);
    QFile::remove(xmlPath);
    return made;
}

class BenchPasswordCache : public Sync::SyncPasswordCache {
public:
    explicit BenchPasswordCache(QString wallet) : m_wallet(std::move(wallet)) {}
    QStringList walletPaths() const override { return {m_wallet}; }
    DBWallet::KeptPassword passwordForWallet(const QString&) const override
    {
        DBWallet::KeptPassword password;
        password.assign(kPassword);
        return password;
    }

private:
    QString m_wallet;
};

// The files of one size: the synced pair with its last-sync copy and record ("T-"), the same pair
// after 100 changes a side ("C-"), and KeePassXC's databases of both ("base", "local", "remote").
class SyncData {
public:
    explicit SyncData(int count) : cards(count)
    {
        platformlibposix::initPosixPlatform();
        if (!m_folder.isValid())
            failure = "cannot make the benchmark's folder";
        else if (!buildWallets())
            failure = "the wallets could not be made";
        else
            buildKeePass();
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    const int cards;
    std::string failure;
    std::string keepassMissing;
    double derivationMs = 0;

private:
    bool buildWallets()
    {
        std::vector<uint64_t> cardIds, categories;
        uint32_t iterations = 0;
        if (!makeLocal(cardIds, categories, iterations))
            return false;
        derivationMs = derivationMilliseconds(iterations);
        bool changed = false;
        if (!firstSync(changed))
            return false;
        return copyOver(path("T-Local.wlt"), path("C-Local.wlt")) &&
               copyOver(path("T-Remote.wlt"), path("C-Remote.wlt")) &&
               changeSide(path("C-Local.wlt"), cardIds, categories, true) &&
               changeSide(path("C-Remote.wlt"), cardIds, categories, false);
    }

    bool makeLocal(std::vector<uint64_t>& cardIds, std::vector<uint64_t>& categories, uint32_t& iterations)
    {
        DBWallet::Wallet wallet;
        bool created = true;
        if (wallet.openFile(wide(path("T-Local.wlt")).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0))
            return false;
        uint32_t code = change(wallet, [&] { return wallet.setPassword(kPassword); });
        code = code ? code : wallet.loadCategories();
        for (int c = 0; !code && c < kCategories; ++c) {
            code = change(wallet, [&]() -> uint32_t {
                auto* category = new DBWallet::Category;
                category->setName(wide(QString("Category %1").arg(c)).c_str());
                category->setId(DBWallet::newUniqueId());
                categories.push_back(category->getId());
                if (uint32_t r = wallet.appendCategory(category))
                    return r;
                for (int n = 0; n < cards / kCategories; ++n) {
                    DBWallet::DDCardRec card;
                    if (uint32_t r = card.CreateCard(wide(QString("Card %1").arg(n)).c_str(), categories.back(), 1,
                                                     ~uint64_t(0)))
                        return r;
                    if (uint32_t r = card.SetCharField(DBWallet::DDCardRec::NOTES, L"notes of the card"))
                        return r;
                    cardIds.push_back(card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID));
                    if (uint32_t r = wallet.addCard(card, true))
                        return r;
                }
                return 0;
            });
            // Blocks a transaction replaced are free again only once it is committed.
            if (!code && c % 20 == 19)
                code = wallet.commit();
        }
        uint32_t keyType = 0;
        ByteBuffer salt, iv, verifier;
        code = code ? code : wallet.commit();
        code = code ? code : wallet.exportKeyRecords(keyType, iterations, salt, iv, verifier);
        wallet.close();
        return code == 0;
    }

    // The remote, the last-sync copy and its record, as a first sync leaves them.
    bool firstSync(bool& changed)
    {
        Sync::AttachedFileManager files;
        synctesting::RecordingLog log;
        Sync::LocalWalletView local(wide(path("T-Local.wlt")).c_str(), nullptr);
        Sync::FolderWalletView remote(wide(path("T-Remote.wlt")).c_str(), L"Bench");
        Sync::LastSyncView base(Sync::TandrelSyncContext::instance(), wide(path("T-Local.wlt.lastsync")).c_str(), true);
        local.setPassword(kPassword);
        remote.setPassword(kPassword);
        const bool done = Sync::syncWallets(local, remote, base, files, Sync::kSyncLocalOverwritesRemote, log,
                                            Sync::SyncQaLog::instance(), changed, nullptr);
        if (done)
            base.finish();
        return done && !log.hasErrors();
    }

    void buildKeePass()
    {
        if (!haveKeePassXcCli()) {
            keepassMissing = "keepassxc-cli is missing (Debian's keepassxc, installed by tools/bench)";
            return;
        }
        // keepassxc-cli takes decryption times from 100 to 5,000 ms.
        const int milliseconds = std::clamp(int(derivationMs + 0.5), 100, 5000);
        const KeePassData data(cards);
        if (!importKeePass(data.xml(std::nullopt), m_folder.path(), "base.kdbx", milliseconds) ||
            !importKeePass(data.xml(true), m_folder.path(), "local.kdbx", milliseconds) ||
            !importKeePass(data.xml(false), m_folder.path(), "remote.kdbx", milliseconds))
            keepassMissing = "keepassxc-cli import failed";
    }

    QTemporaryDir m_folder{QDir(benchFolder()).filePath("bench_sync-XXXXXX")};
};

// The whole run, Sync Now of Local.wlt with one two-way folder link, in private folders.
class SyncNow {
public:
    SyncNow()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            QDir(m_home.path()).mkpath(QString::fromLatin1(name));
            qputenv(name, (m_home.path() + "/" + name).toLocal8Bit());
        }
        QDir(m_home.path()).mkpath("remote");
        m_setup = std::make_shared<SyncSetup>(m_kinds.targetClasses);
        auto target = std::make_shared<FolderTarget>(remoteFolder(), QStringLiteral("Bench"));
        ErrorObject error;
        m_setup->walletTargetLinks().createTargetLinkFromTarget(target, localWallet(), nullptr, &error);
        m_lastSync = QString::fromStdWString(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString())) +
                     "/Local.wlt.lastsync";
        m_passwords = std::make_shared<BenchPasswordCache>(localWallet());
    }

    // Lays out the pair ("T-" or "C-") and the synced state.
    bool prepare(const SyncData& data, bool changed) const
    {
        const QString prefix = changed ? "C-" : "T-";
        return copyOver(data.path(prefix + "Local.wlt"), localWallet()) &&
               copyOver(data.path(prefix + "Remote.wlt"), remoteFolder() + "/Local.wlt") &&
               copyOver(data.path("T-Local.wlt.lastsync"), m_lastSync) &&
               copyOver(data.path("T-Local.wlt.lastsync.identity"), m_lastSync + ".identity");
    }

    // Milliseconds of wall time, or a negative number when the run failed; the processor time of
    // the whole process (the run's threads) in `processorMs`.
    double run(double& processorMs) const
    {
        QElapsedTimer timer;
        timer.start();
        const double processorStart = processMilliseconds();
        const SyncResult result = SyncMain::performSyncOnLinks(m_kinds, m_setup->walletTargetLinks().getAll(), nullptr,
                                                               m_setup, nullptr, m_passwords);
        processorMs = processMilliseconds() - processorStart;
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        // Cards changed on both sides are kept twice, with a message.
        return result != SyncResult::Failed ? milliseconds : -1;
    }

    QString localWallet() const { return m_home.filePath("Local.wlt"); }
    QString remoteFolder() const { return m_home.filePath("remote"); }

private:
    QTemporaryDir m_home{QDir(benchFolder()).filePath("bench_sync-run-XXXXXX")};
    const SyncLocationKinds m_kinds;
    std::shared_ptr<SyncSetup> m_setup;
    QString m_lastSync;
    std::shared_ptr<BenchPasswordCache> m_passwords;
};

// What one case measured, round by round, in milliseconds.
struct Measured {
    std::vector<double> kestrin, keepass;
    std::vector<double> kestrinProcessor, keepassProcessor; // processor time, less sensitive to load
    std::string failure;                                    // Kestrin's side could not be measured
    std::string keepassMissing;                             // KeePassXC's side could not be
    double derivationMs = 0;                                // of one password key, on both sides
};

// The data of one size, made at its first case and kept while its cases run; one size at a time.
SyncData& dataOf(int cards)
{
    static std::unique_ptr<SyncData> data;
    if (!data || data->cards != cards) {
        data.reset();
        data = std::make_unique<SyncData>(cards);
    }
    return *data;
}

Measured measureCase(int cards, bool changed)
{
    static SyncNow syncNow;
    SyncData& data = dataOf(cards);
    Measured measured;
    measured.failure = data.failure;
    measured.keepassMissing = data.keepassMissing;
    measured.derivationMs = data.derivationMs;
    if (!measured.failure.empty())
        return measured;
    const std::string local = data.path("merged.kdbx").toStdString();
    const std::string remote = data.path(changed ? "remote.kdbx" : "base.kdbx").toStdString();
    for (int round = 0; round < kRounds; ++round) {
        if (!syncNow.prepare(data, changed)) {
            measured.failure = "the wallets could not be copied";
            return measured;
        }
        double processorMs = 0;
        const double milliseconds = syncNow.run(processorMs);
        if (milliseconds < 0) {
            measured.failure = "the run failed";
            return measured;
        }
        measured.kestrin.push_back(milliseconds);
        measured.kestrinProcessor.push_back(processorMs);
        if (!measured.keepassMissing.empty())
            continue;
        if (!copyOver(data.path(changed ? "local.kdbx" : "base.kdbx"), QString::fromStdString(local))) {
            measured.keepassMissing = "the databases could not be copied";
            continue;
        }
        const ChildRun merge =
            runChild({"keepassxc-cli", "merge", "-q", "-s", local, remote}, std::string(kPasswordText) + "\n");
        if (merge.exitCode != 0)
            measured.keepassMissing = "keepassxc-cli merge failed (exit " + std::to_string(merge.exitCode) + ")";
        else {
            measured.keepass.push_back(merge.seconds * 1000);
            measured.keepassProcessor.push_back(merge.processorSeconds * 1000);
        }
    }
    return measured;
}

std::map<std::pair<int, bool>, Measured> g_measured;

const Measured& measuredCase(int cards, bool changed)
{
    const auto key = std::make_pair(cards, changed);
    const auto found = g_measured.find(key);
    return found != g_measured.end() ? found->second : g_measured[key] = measureCase(cards, changed);
}

void report(benchmark::State& state, const std::vector<double>& values, const std::vector<double>& processor,
            const std::string& failure, double derivation)
{
    if (!failure.empty() || values.empty()) {
        state.SkipWithError(failure.empty() ? "nothing measured" : failure.c_str());
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        state.SetIterationTime(values[next % values.size()] / 1000);
        ++next;
    }
    state.counters["cpu_ms"] = median(processor);
    state.counters["derivation_ms"] = derivation;
}

void registerCases()
{
    for (const int cards : {10000, 40000}) {
        for (const int changes : {0, 100}) {
            const std::string suffix = "/" + std::to_string(cards) + "/" + std::to_string(changes);
            benchmark::RegisterBenchmark(("Kestrin" + suffix).c_str(),
                                         [cards, changes](benchmark::State& state) {
                                             const Measured& m = measuredCase(cards, changes != 0);
                                             report(state, m.kestrin, m.kestrinProcessor, m.failure, m.derivationMs);
                                         })
                ->UseManualTime()
                ->Iterations(kRounds)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("KeePassXC" + suffix).c_str(),
                                         [cards, changes](benchmark::State& state) {
                                             const Measured& m = measuredCase(cards, changes != 0);
                                             report(state, m.keepass, m.keepassProcessor,
                                                    m.failure.empty() ? m.keepassMissing : m.failure, m.derivationMs);
                                         })
                ->UseManualTime()
                ->Iterations(kRounds)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void printComparison()
{
    std::printf("\nSync Now ÷ keepassxc-cli merge, medians of %d alternated rounds (goal <= 0.25x):\n", kRounds);
    for (const auto& [key, m] : g_measured) {
        const double ours = median(m.kestrin);
        const double theirs = median(m.keepass);
        const double ourProcessor = median(m.kestrinProcessor);
        const double theirProcessor = median(m.keepassProcessor);
        std::printf("  %5d cards, %3d changes a side: Kestrin %7.0f ms (processor %7.0f)", key.first,
                    key.second ? 100 : 0, ours, ourProcessor);
        if (theirs > 0 && theirProcessor > 0)
            std::printf(", KeePassXC %7.0f ms (processor %7.0f) = %.2fx (processor %.2fx)\n", theirs, theirProcessor,
                        ours / theirs, ourProcessor / theirProcessor);
        else
            std::printf(" (%s)\n", m.failure.empty() ? m.keepassMissing.c_str() : m.failure.c_str());
    }
    for (const bool changed : {false, true}) {
        const auto small = g_measured.find({10000, changed});
        const auto large = g_measured.find({40000, changed});
        if (small == g_measured.end() || large == g_measured.end() || median(small->second.kestrin) <= 0)
            continue;
        std::printf("  40,000 ÷ 10,000 cards, %s: %.2fx (processor %.2fx; goal <= 4.5x)\n",
                    changed ? "100 changes a side" : "nothing to merge",
                    median(large->second.kestrin) / median(small->second.kestrin),
                    median(large->second.kestrinProcessor) / median(small->second.kestrinProcessor));
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printComparison();
    g_measured.clear();
    benchmark::Shutdown();
    return 0;
}
