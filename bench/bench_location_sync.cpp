// A two-way sync of a 10,000-card wallet (200 categories of 50 cards, with a password) whose two
// sides each changed 10 cards since the last sync, through the whole sync run, once with the other
// side on a phone (the phone app stand-in, a real FTP server on 127.0.0.1, found at its stored
// address) and once in a folder. Each iteration starts from fresh copies of the three files (the
// copying is outside the timed part): the phone's run downloads, merges and uploads the wallet.
//
// Settings, sync log and sync data go to private folders; the wallets to $KESTRIN_BENCH_DIR or a
// new folder under the current one (see BenchWallet.h). The program removes everything it made
// there at its end, so that any number of runs can use one folder.
#include "BenchPrivateFolders.h"
#include "BenchWallet.h"
#include "walletdb/DDCardRecLister.h"

#include "base/qt/ErrorObject.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/AvahiServiceBrowser.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/FtpLocation.h"
#include "synclocations/phone/PhoneBridge.h"
#include "synclocations/phone/PhoneTarget.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

constexpr int kChangedCards = 10;

class LocalPassword : public Sync::SyncPasswordCache {
public:
    explicit LocalPassword(QString path) : m_path(std::move(path)) {}
    QStringList walletPaths() const override { return {m_path}; }
    DBWallet::KeptPassword passwordForWallet(const QString&) const override
    {
        DBWallet::KeptPassword password;
        password.assign(kBenchPassword);
        return password;
    }

private:
    QString m_path;
};

// Changes the notes of ten cards of one category of the wallet.
bool changeCards(const QString& path, int category, const wchar_t* notes)
{
    DBWallet::Wallet wallet;
    bool created = false;
    if (wallet.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0) ||
        wallet.providePassword(kBenchPassword) || wallet.loadCategories() || wallet.beginTransaction(true))
        return false;
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DBWallet::DDCardRec& card) override
        {
            ids.push_back(card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID));
            return 0;
        }
        std::vector<uint64_t> ids;
    } lister;
    uint32_t code = wallet.forEachCard(lister, false);
    for (int i = 0; !code && i < kChangedCards; ++i) {
        DBWallet::DDCardRec card;
        const size_t index = static_cast<size_t>(category * 50 + i);
        const uint64_t id = index < lister.ids.size() ? lister.ids[index] : 0;
        code = id ? wallet.getCard(id, card) : 1;
        if (!code)
            code = card.DecryptWith(*wallet.getCryptor());
        card.setReadable(true);
        if (!code)
            code = card.SetCharField(DBWallet::DDCardRec::NOTES, notes);
        if (!code)
            code = wallet.updateCard(id, card, true);
    }
    code = wallet.endTransaction(code);
    wallet.close();
    return code == 0;
}

// The phone app stand-in, serving a folder, for the whole benchmark program.
class PhoneStandIn {
public:
    explicit PhoneStandIn(const QString& root)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(KESTRIN_PHONE_APP), "--root", root, "--paired", "--service-id", "BENCH-PHONE"});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(20000))
            port = m_process.readLine().trimmed().toInt();
    }
    ~PhoneStandIn()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
    int port = 0;

private:
    QProcess m_process;
};

// One link of the local wallet with a target; the templates of the three files.
class LocationFixture {
public:
    LocationFixture()
    {
        static int argc = 1;
        static char name[] = "bench_location_sync";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        folder = QFileInfo(m_wallet.path).dir();
        passwords = std::make_shared<LocalPassword>(local());
        // What a run that was killed left: copying onto it would fail.
        removeOwnFiles();
        for (const char* side : {"remote", "phone"})
            QDir().mkpath(folder.filePath(side));
        m_phone = std::make_unique<PhoneStandIn>(folder.filePath("phone"));
        setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(m_phone->port));
        availableTargets = std::make_shared<phone::AvailableTargets>(std::make_unique<AvahiBrowser>(), SecretSealing{});
        ok = m_phone->port != 0 && makeTemplates();
    }

    // The folder is left as it was found; the wallet goes with its own holder.
    ~LocationFixture()
    {
        m_phone.reset();
        removeOwnFiles();
    }

    QString local() const { return folder.filePath("Local.wlt"); }

    // A two-way link, or one in which the local wallet overwrites the other side.
    std::shared_ptr<SyncSetup> setupWith(const std::shared_ptr<Target>& target, int32_t direction = 0) const
    {
        auto setup = std::make_shared<SyncSetup>(kinds.targetClasses);
        ErrorObject error;
        WalletTargetLink link = setup->walletTargetLinks().createTargetLinkFromTarget(target, local(), nullptr, &error);
        setup->walletTargetLinks().setDirection(direction, &link, nullptr);
        return setup;
    }

    std::shared_ptr<Target> folderTarget() const
    {
        return std::make_shared<FolderTarget>(folder.filePath("remote"), QStringLiteral("Bench folder"));
    }

    std::shared_ptr<Target> phoneTarget() const
    {
        auto target = std::make_shared<IPhoneTarget>(QStringLiteral("BENCH-PHONE"), QStringLiteral("Bench phone"),
                                                     SecretSealing());
        target->setHostNameAndPortForUnitTest(QStringLiteral("127.0.0.1"), m_phone->port);
        target->setUserName(QStringLiteral("syncuser"));
        target->setPassword(QStringLiteral("syncpass"));
        return target;
    }

    static QString lastSyncOf(const SyncSetup& setup)
    {
        const std::shared_ptr<Target>& target = setup.targetLinksArray().front()->target;
        return QString::fromStdWString(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString())) +
               "/Local.wlt.lastsync";
    }

    // Puts fresh copies of the templates in place: the local wallet, the remote one, the base.
    bool putFresh(const QString& remotePath, const QString& lastSync) const
    {
        for (const auto& [from, to] :
             {std::pair{QStringLiteral("T-Local.wlt"), local()}, std::pair{QStringLiteral("T-Remote.wlt"), remotePath},
              std::pair{QStringLiteral("T-Base.wlt"), lastSync}}) {
            QFile::remove(to);
            if (!QFile::copy(folder.filePath(from), to))
                return false;
        }
        return true;
    }

    QDir folder;
    std::shared_ptr<phone::AvailableTargets> availableTargets;
    std::shared_ptr<Sync::SyncPasswordCache> passwords;
    bool ok = false;
    // The program's views of "ftp:" folders; phones that keep no password.
    const SyncLocationKinds kinds{
        .ftpViews = ftpFolderViews(), .cloudDriveCaches = {}, .targetClasses = phoneClasses(), .dropboxAccess = {}};

private:
    void removeOwnFiles() const
    {
        for (const char* made : {"T-Base.wlt", "T-Local.wlt", "T-Remote.wlt"})
            QFile::remove(folder.filePath(made));
        for (const char* side : {"remote", "phone"})
            QDir(folder.filePath(side)).removeRecursively();
    }

    static Sync::TargetClassTable phoneClasses()
    {
        Sync::TargetClassTable classes;
        addPhoneTargetClasses(classes, {});
        return classes;
    }

    // A first run copies the wallet to the folder and leaves the base; then each side changes.
    bool makeTemplates()
    {
        const auto setup = setupWith(folderTarget(), 1);
        const SyncResult result = SyncMain::performSyncOnLinks(kinds, setup->walletTargetLinks().getAll(), nullptr,
                                                               setup, nullptr, passwords);
        const QString remote = folder.filePath("remote/Local.wlt");
        if (result == SyncResult::Failed || !QFile::exists(remote))
            return false;
        return QFile::copy(lastSyncOf(*setup), folder.filePath("T-Base.wlt")) &&
               changeCards(local(), 3, L"changed here") && changeCards(remote, 150, L"changed there") &&
               QFile::copy(local(), folder.filePath("T-Local.wlt")) &&
               QFile::copy(remote, folder.filePath("T-Remote.wlt"));
    }

    BenchPrivateFolders m_private;
    BenchWallet m_wallet{QStringLiteral("Local.wlt"), 200, 50};
    std::unique_ptr<PhoneStandIn> m_phone;
};

LocationFixture& fixture()
{
    static LocationFixture made;
    return made;
}

void runLinks(benchmark::State& state, const std::shared_ptr<Target>& target, const QString& remotePath,
              const std::shared_ptr<SyncDeviceFinder>& availableTargets)
{
    LocationFixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the wallets or the phone stand-in could not be made");
        return;
    }
    const auto setup = f.setupWith(target);
    const QString lastSync = LocationFixture::lastSyncOf(*setup);
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.putFresh(remotePath, lastSync)) {
            state.SkipWithError("the wallets could not be copied");
            return;
        }
        state.ResumeTiming();
        if (SyncMain::performSyncOnLinks(f.kinds, setup->walletTargetLinks().getAll(), nullptr, setup, availableTargets,
                                         f.passwords) == SyncResult::Failed) {
            state.SkipWithError("the run failed");
            return;
        }
    }
}

void BM_PhoneSyncOf10000CardsTenChangedEachSide(benchmark::State& state)
{
    runLinks(state, fixture().phoneTarget(), fixture().folder.filePath("phone/Local.wlt"), fixture().availableTargets);
}
BENCHMARK(BM_PhoneSyncOf10000CardsTenChangedEachSide)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FolderSyncOf10000CardsTenChangedEachSide(benchmark::State& state)
{
    runLinks(state, fixture().folderTarget(), fixture().folder.filePath("remote/Local.wlt"), nullptr);
}
BENCHMARK(BM_FolderSyncOf10000CardsTenChangedEachSide)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
