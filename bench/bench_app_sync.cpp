// Sync Now in the application's wallet window, as a user starts it: wallets of 10,000 and 40,000
// cards in 200 categories (format 13, with a password) open in the shipped window, one two-way
// folder link, synced once before the measured runs, then Sync Now with nothing to merge chosen by
// keys (the Sync menu's mnemonic, then Return on its first command). Also four wallets of 40,000
// cards open, one of them synced: the run closes and reopens every open wallet.
//
// Each run reports the time from the key to the wallet window back and painted, and the longest
// pass of the main thread's event loop during it, taken as the crash reporter's hang detector takes
// it: a pass starts when the loop wakes (or delivers its first event after waiting) and ends when it
// is about to wait again. A pass longer than the detector's default threshold (2 s) would have been
// reported as a hang ("hang_detected").
//
// In this process, offscreen, with the program's own services and windows. Everything (wallets,
// folder, settings, sync data, backups) goes into a new folder under $KESTRIN_BENCH_DIR, else the
// current folder, removed at the end: any number of runs can use one benchmark folder.
// bench_app_sync_wiped is this program freeing as Kestrin does, each freed block wiped first: the two
// side by side give what the wipe costs.
#include "BenchWallet.h"
#include "Median.h"

#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/WalletApplication.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "program/ProgramServices.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/run/SyncRunner.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kCategories = 200;
constexpr int kRounds = 3;
constexpr double kHangThresholdMs = 2000;
// A run that never ends is a failure, not a figure.
constexpr qint64 kGiveUpMs = 600000;

// The longest pass of the main thread's event loop since the last reset, watched through the
// dispatcher's "awake" and "aboutToBlock" and the first event delivered after waiting.
class LoopPassMeter {
public:
    LoopPassMeter()
    {
        s_meter = this;
        m_clock.start();
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
        m_connections << QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] { passFinished(); },
            Qt::DirectConnection);
        m_connections << QObject::connect(
            dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [this] { passStarted(); }, Qt::DirectConnection);
        QInternal::registerCallback(QInternal::EventNotifyCallback, eventHook);
    }
    ~LoopPassMeter()
    {
        QInternal::unregisterCallback(QInternal::EventNotifyCallback, eventHook);
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
        s_meter = nullptr;
    }

    void reset()
    {
        m_longest = 0;
        passStarted();
    }
    // Milliseconds, the pass still running included.
    double longest() const
    {
        return std::max(m_longest, m_inPass ? double(m_clock.nsecsElapsed() - m_passStart) / 1e6 : 0.0);
    }

private:
    static bool eventHook(void**)
    {
        if (s_meter && QThread::currentThread() == qApp->thread() && !s_meter->m_inPass)
            s_meter->passStarted();
        return false;
    }
    void passStarted()
    {
        passFinished();
        m_passStart = m_clock.nsecsElapsed();
        m_inPass = true;
    }
    void passFinished()
    {
        if (!m_inPass)
            return;
        m_longest = std::max(m_longest, double(m_clock.nsecsElapsed() - m_passStart) / 1e6);
        m_inPass = false;
    }

    static inline LoopPassMeter* s_meter = nullptr;
    QElapsedTimer m_clock;
    qint64 m_passStart = 0;
    bool m_inPass = false;
    double m_longest = 0;
    QList<QMetaObject::Connection> m_connections;
};

// The first sync's question (create the folder's copy) is answered Yes; any other alert is noted.
class AnsweringAlerts : public AlertRunner {
public:
    int runModal(const Alert& alert) override
    {
        if (!alert.messageText.contains("cannot locate a copy of the wallet"))
            unexpected = alert.messageText;
        return Alert::firstButtonReturn;
    }
    QString unexpected;
};

// Notes the first paint of a wallet window other than the one the run closed.
class ReopenedWindowPaint : public QObject {
public:
    explicit ReopenedWindowPaint(QWidget* closed) : m_closed(closed) { qApp->installEventFilter(this); }
    ~ReopenedWindowPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* window = qobject_cast<WalletWindow*>(static_cast<QWidget*>(object)->window());
            if (window && window != m_closed && window->isVisible())
                painted = true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_closed;
};

// Runs an event loop as the program's own runs, each pass ending in a wait for the next event,
// until `done` (checked every few milliseconds).
bool waitUntil(const std::function<bool()>& done)
{
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || timer.elapsed() > kGiveUpMs)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return done();
}

struct Measured {
    std::vector<double> keyToWindow, longestStall;
    std::string failure;
};

// One size: its wallet open in the program's window, linked two-way with a folder.
class SyncInWindow {
public:
    // `openWallets` wallets of `cards` cards open, the first linked.
    SyncInWindow(const QString& folder, int cards, int openWallets, LoopPassMeter& meter)
        : m_folder(folder), m_cards(cards), m_openWallets(openWallets), m_meter(meter)
    {}

    Measured measure()
    {
        Measured measured;
        const auto fail = [&](const std::string& why) {
            measured.failure = why;
            return measured;
        };
        std::vector<std::unique_ptr<BenchWallet>> wallets;
        for (int i = 0; i < m_openWallets; ++i) {
            wallets.push_back(std::make_unique<BenchWallet>(QString("Sync%1-%2.wlt").arg(m_cards).arg(i), kCategories,
                                                            m_cards / kCategories));
            if (wallets.back()->path.isEmpty())
                return fail("the wallets could not be made");
        }
        const QString remote = QDir(m_folder).filePath(QString("remote%1-%2").arg(m_cards).arg(m_openWallets));
        QDir().mkpath(remote);
        if (!linkTwoWay(wallets.front()->path, remote))
            return fail("the folder link could not be made");
        AppSeams::setAlerts(&m_alerts);
        const std::unique_ptr<AlertRunner, void (*)(AlertRunner*)> alertsBack(
            &m_alerts, [](AlertRunner*) { AppSeams::setAlerts(nullptr); });
        ProgramServices services;
        AppController controller(services.shell());
        WalletDocumentController& documents = controller.documentController();
        for (const auto& wallet : wallets) {
            std::optional<bool> opened;
            documents.openWallet(QUrl::fromLocalFile(wallet->path), QString::fromWCharArray(kBenchPassword),
                                 [&](bool done, const std::optional<ErrorObject>&) { opened = done; });
            if (!waitUntil([&] { return opened.has_value(); }) || !*opened)
                return fail("a wallet did not open");
        }
        // The first run makes the folder's copy and the last-sync copy; it is not measured.
        for (int round = -1; round < kRounds; ++round) {
            double keyToWindow = 0, stall = 0;
            if (const std::string why = syncNow(documents, keyToWindow, stall); !why.empty())
                return fail(why);
            if (round < 0)
                continue;
            measured.keyToWindow.push_back(keyToWindow);
            measured.longestStall.push_back(stall);
        }
        documents.closeAllDocuments();
        QCoreApplication::processEvents();
        return measured;
    }

private:
    bool linkTwoWay(const QString& wallet, const QString& remote)
    {
        SyncSetup setup{m_kinds.targetClasses};
        ErrorObject error;
        WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(
            std::make_shared<FolderTarget>(remote, QStringLiteral("Bench")), wallet, nullptr, &error);
        if (!made.target || setup.walletTargetLinks().setDirection(0, &made, nullptr) != 0)
            return false;
        setup.save();
        return true;
    }

    // Sync Now from the open wallet's window by keys; "" when the run succeeded and the wallet is
    // back in a painted window.
    std::string syncNow(WalletDocumentController& documents, double& keyToWindow, double& stall)
    {
        if (documents.documents().size() != m_openWallets || !documents.documents().first()->window())
            return "the wallets are not open in their windows";
        WalletWindow* window = documents.documents().first()->window();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return "the wallet window did not become active";
        QMenuBar* bar = window->menuBar();
        QAction* command = window->menu().action("syncNowAction");
        QMenu* syncMenu = nullptr;
        for (QAction* item : bar->actions())
            if (item->menu() && item->menu()->actions().contains(command))
                syncMenu = item->menu();
        if (!syncMenu)
            return "no Sync menu";
        QTest::keyClick(window->windowHandle(), 's', Qt::AltModifier);
        if (!waitUntil([&] { return QApplication::activePopupWidget() == syncMenu; }))
            return "the Sync menu did not open";
        if (syncMenu->activeAction() != command)
            return "Sync Now is not the Sync menu's first command";
        ReopenedWindowPaint paint(window);
        QElapsedTimer timer;
        // Pressed from the running loop, as the window system's events come.
        QWindow* const keyWindow = window->windowHandle();
        QTimer::singleShot(0, qApp, [&, keyWindow] {
            m_meter.reset();
            timer.start();
            QTest::keyPress(keyWindow, Qt::Key_Return);
        });
        const bool back = waitUntil([&] {
            return paint.painted && !SyncRunner::isSyncing() && documents.documents().size() == m_openWallets &&
                   documents.documents().first()->window();
        });
        keyToWindow = double(timer.nsecsElapsed()) / 1e6;
        stall = m_meter.longest();
        if (!back)
            return "the wallet did not come back in its window";
        if (SyncMain::lastSyncResult() != 1)
            return "the run did not succeed";
        if (!m_alerts.unexpected.isEmpty())
            return "an alert: " + m_alerts.unexpected.toStdString();
        return {};
    }

    AnsweringAlerts m_alerts;
    const QString m_folder;
    const int m_cards;
    const int m_openWallets;
    LoopPassMeter& m_meter;
    const SyncLocationKinds m_kinds;
};

void report(benchmark::State& state, const Measured& measured)
{
    if (!measured.failure.empty()) {
        state.SkipWithError(measured.failure.c_str());
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        state.SetIterationTime(measured.keyToWindow[next % measured.keyToWindow.size()] / 1000);
        ++next;
    }
    const double longest = *std::max_element(measured.longestStall.begin(), measured.longestStall.end());
    state.counters["longest_stall_ms"] = longest;
    state.counters["median_longest_stall_ms"] = median(measured.longestStall);
    state.counters["hang_detected"] = longest > kHangThresholdMs ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
    const QString benchFolder = chosen && *chosen ? QString::fromLocal8Bit(chosen) : QDir::currentPath();
    QTemporaryDir run(QDir(benchFolder).filePath("bench_app_sync-XXXXXX"));
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the benchmark's folder under %s\n", qPrintable(benchFolder));
        return 1;
    }
    // The program's settings, sync data, backups and the wallets themselves stay in the run's folder.
    const QDir home(run.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        home.mkpath(name);
        qputenv(name, home.filePath(name).toLocal8Bit());
    }
    qputenv("HOME", run.path().toLocal8Bit());
    qputenv("KESTRIN_BENCH_DIR", run.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WalletApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // As after a first run: no sample wallet question, no rating prompt, no reports, no launch window;
    // one link goes straight to the progress view.
    UserPreferences::setValue("LatestBuild", 99999999);
    UserPreferences::setValue("DontAskForRatingAgain", true);
    UserPreferences::setValue("DisableCrashReporting", true);
    UserPreferences::setValue("CloudSyncOnStart", false);
    UserPreferences::setValue("EnableLaunchWindow", false);
    UserPreferences::setSyncConfirm(2);
    LoopPassMeter meter;

    // Also four wallets of 40,000 cards open, one of them synced: every one closes and opens again.
    for (const std::pair<int, int>& size : {std::pair{10000, 1}, std::pair{40000, 1}, std::pair{40000, 4}}) {
        const int cards = size.first;
        const int openWallets = size.second;
        const std::string name = openWallets == 1 ? "SyncNow" : "SyncNowFourWalletsOpen";
        benchmark::RegisterBenchmark((name + "/" + std::to_string(cards) + "/0").c_str(),
                                     [cards, openWallets, &run, &meter](benchmark::State& state) {
                                         SyncInWindow measuring(run.path(), cards, openWallets, meter);
                                         report(state, measuring.measure());
                                     })
            ->UseManualTime()
            ->Iterations(kRounds)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
