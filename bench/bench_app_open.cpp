// Opening a large wallet and working in it as a user does, beside KeePassXC on the same data: a
// wallet of 10,000 cards in 200 categories, each card with 12 filled fields and notes, and a
// KeePassXC database of the same shape (title, user name, URL, password and 8 more fields, notes),
// its key derivation set to take as long as our unlock.
//
// Where Xvfb is installed, both programs run whole, each in its own process on a private X server,
// driven by real key events and timed from the key to the last repaint it causes (the DAMAGE
// extension reports every drawing): Return in the password prompt until the wallet window is
// painted; the first search keystroke (one that reads every card's fields: Kestrin searches from
// the first letter, KeePassXC from the second); Down, Page_Down and End in the list of the 10,000
// search results, each until the next card is shown; five wheel clicks over that list, until it is
// drawn scrolled; and the resident memory after opening, after the search and after clearing it.
// The closing table sets Kestrin's medians beside KeePassXC's. Kestrin is also measured without its
// freed-memory wipe (kestrin_unwiped, "KestrinUnwiped/…"), in the same turns, with the time from its
// start to its password prompt ("…/start"): a second table sets the two side by side.
// KeePassXC (Debian's keepassxc) is the yardstick only: tools/bench installs it, the tests never
// use it; without it only Kestrin is measured.
//
// Without Xvfb: Kestrin's own opening up to the first paint of its window, in this process,
// offscreen.
//
// The wallet goes into $KESTRIN_BENCH_DIR, else a new folder under the current one.
#include "KeePassXc.h"
#include "Median.h"
#include "MedianTimeReporter.h"
#include "XSession.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "program/ProgramServices.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointF>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kCategories = 200;
constexpr int kCardsPerCategory = 50;
constexpr int kFilledFields = 12;
const wchar_t* const kPassword = L"bench password";
// Launches of each program, and key presses of each kind in each launch.
constexpr int kSessions = 3;
constexpr int kPresses = 8;
// End only moves once: each is undone by an unmeasured Home.
constexpr int kEnds = 4;
constexpr int kWheelClicks = 5;

QString benchFolder(const QTemporaryDir& scratch)
{
    const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
    return chosen && *chosen ? QString::fromLocal8Bit(chosen) : scratch.path();
}

class BenchWallet {
public:
    BenchWallet()
    {
        platformlibposix::initPosixPlatform();
        path = QDir(benchFolder(m_scratch)).filePath("open.wlt");
        QFile::remove(path);
        DBWallet::Wallet wallet;
        bool created = false;
        uint32_t code = wallet.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0);
        if (!code)
            code = wallet.setPassword(kPassword);
        if (!code)
            code = wallet.commit();
        if (!code)
            code = wallet.loadCategories();
        for (int c = 0; !code && c < kCategories; ++c) {
            auto* category = new DBWallet::Category;
            category->setName(QString("Category %1").arg(c, 3, 10, QChar('0')).toStdWString().c_str());
            category->setId(DBWallet::newUniqueId());
            const uint64_t categoryId = category->getId();
            code = wallet.appendCategory(category);
            for (int n = 0; !code && n < kCardsPerCategory; ++n) {
                DBWallet::DDCardRec card;
                const std::wstring name = QString("Card %1").arg(n, 2, 10, QChar('0')).toStdWString();
                // General purpose cards: fields 0x8016 onward are free text.
                code = card.CreateCard(name.c_str(), categoryId, 17, ~uint64_t(0));
                for (int f = 0; !code && f < kFilledFields; ++f) {
                    const std::wstring value =
                        QString("Value %1 of card %2 in category %3").arg(f).arg(n).arg(c).toStdWString();
                    code = card.SetCharField(uint16_t(0x8016 + f), value.c_str());
                }
                if (!code)
                    code = card.SetCharField(DBWallet::DDCardRec::NOTES, L"Notes of the card, a line or two.");
                if (!code)
                    code = wallet.addCard(card, true);
            }
        }
        if (!code)
            code = wallet.commit();
        wallet.close();
        if (code)
            std::fprintf(stderr, "cannot build the benchmark wallet: %u\n", code);
        else
            measureUnlock();
    }
    ~BenchWallet() { QFile::remove(path); }

    QString path;
    // Opening the file and deriving the key, the slowest of three: what the KeePassXC database's
    // key derivation is set to.
    double unlockMilliseconds = 0;

private:
    void measureUnlock()
    {
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer one;
            one.start();
            WalletDatabaseFile file;
            if (!file.open(path, QString()) || !file.providePassword(QString::fromWCharArray(kPassword)))
                return;
            unlockMilliseconds = std::max<double>(unlockMilliseconds, double(one.nsecsElapsed()) / 1e6);
            file.close();
        }
    }

    QTemporaryDir m_scratch{QDir::current().filePath("bench-app-open-XXXXXX")};
};

const BenchWallet& benchWallet()
{
    static const BenchWallet wallet;
    return wallet;
}

QString uuid(uint32_t n)
{
    QByteArray bytes(16, 0);
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = char(n >> (24 - 8 * i));
    return QString::fromLatin1(bytes.toBase64());
}

// A KeePass XML export of the same shape: 200 groups of 50 entries, 12 filled fields (the first
// three in the user name, URL and password, which KeePassXC shows and searches) and notes.
QByteArray keepassXml()
{
    const QStringList standard = {"UserName", "URL", "Password"};
    QString xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<KeePassFile><Meta>"
                  "<Generator>bench</Generator></Meta><Root><Group><UUID>" +
                  uuid(1) + "</UUID><Name>Root</Name>" + kKeePassKdbx4Marker;
    uint32_t next = 2;
    for (int c = 0; c < kCategories; ++c) {
        xml += "<Group><UUID>" + uuid(next++) + "</UUID><Name>" + QString("Category %1").arg(c, 3, 10, QChar('0')) +
               "</Name>";
        for (int n = 0; n < kCardsPerCategory; ++n) {
            xml += "<Entry><UUID>" + uuid(next++) + "</UUID><String><Key>Title</Key><Value>" +
                   QString("Card %1").arg(n, 2, 10, QChar('0')) + "</Value></String>";
            for (int f = 0; f < kFilledFields; ++f)
                xml += QString("<String><Key>%1</Key><Value>Value %2 of card %3 in category %4</Value></String>")
                           .arg(f < standard.size() ? standard[f] : QString("Field %1").arg(f))
                           .arg(f)
                           .arg(n)
                           .arg(c);
            xml += "<String><Key>Notes</Key><Value>Notes of the card, a line or two.</Value></String></Entry>";
        }
        xml += "</Group>";
    }
    xml += "</Group></Root></KeePassFile>\n";
    return xml.toUtf8();
}

// The KeePassXC database beside the wallet; empty where keepassxc-cli is missing or fails.
QString keepassDatabase()
{
    static const QString database = []() -> QString {
        const QString cli = QStandardPaths::findExecutable("keepassxc-cli");
        if (cli.isEmpty())
            return {};
        const QDir folder = QFileInfo(benchWallet().path).dir();
        const QString xmlPath = folder.filePath("keepass.xml");
        const QString made = folder.filePath("keepass.kdbx");
        QFile xml(xmlPath);
        if (!xml.open(QIODevice::WriteOnly) || xml.write(keepassXml()) < 0)
            return {};
        xml.close();
        QFile::remove(made);
        const QByteArray password = QString::fromWCharArray(kPassword).toUtf8();
        QProcess import;
        // keepassxc-cli takes decryption times from 100 to 5,000 ms.
        const int milliseconds = std::clamp(int(benchWallet().unlockMilliseconds), 100, 5000);
        import.start(cli, {"import", "-q", "-p", "-t", QString::number(milliseconds), xmlPath, made});
        import.write(password + "\n" + password + "\n");
        import.closeWriteChannel();
        const bool ok = import.waitForFinished(600000) && import.exitCode() == 0;
        QFile::remove(xmlPath);
        return ok ? made : QString();
    }();
    return database;
}

// What one program was measured doing, over all its launches: milliseconds and MiB.
struct Measured {
    std::vector<double> start;
    std::vector<double> open;
    std::vector<double> firstSearch;
    std::vector<double> down;
    std::vector<double> pageDown;
    std::vector<double> end;
    std::vector<double> wheel;
    std::vector<double> residentAfterOpen;
    std::vector<double> residentAfterSearch;
    std::vector<double> residentAfterClearing;
    QString failure;
};

// How each program is opened, searched and left; the rest is the same for both.
struct Program {
    QString name;
    QString binary;
    QString file;
    // Prepares the private home before the launch (settings that keep first-run questions away).
    std::function<void(const QDir& home)> prepare;
    // Part of the title of the window that asks for the password, and of the open window.
    QString promptTitle;
    QString windowTitle;
    // Keys that put the focus into the search field; the text typed before the measured keystroke
    // (a program that searches only from the second letter); that keystroke.
    std::function<void(xsession::Driver&)> focusSearch;
    QString typedFirst;
    xcb_keysym_t searchKey;
    // Keys that move the focus from the search field into the results.
    std::function<void(xsession::Driver&)> focusResults;
    // A point on the list of results, as fractions of the window's width and height: the wheel
    // turns under the pointer.
    QPointF resultsSpot;
    // Keys that clear the search.
    std::function<void(xsession::Driver&)> clearSearch;
};

// One launch: the program on the display, with a home of its own, measured as a user meets it.
void measureLaunch(const Program& program, const QString& display, Measured& measured)
{
    QTemporaryDir home(QFileInfo(benchWallet().path).dir().filePath("home-XXXXXX"));
    const QDir dir(home.path());
    for (const char* sub : {"config", "data", "cache", "state"})
        dir.mkpath(sub);
    program.prepare(dir);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    environment.insert("XDG_STATE_HOME", dir.filePath("state"));
    environment.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    process.start(program.binary, {program.file});
    xsession::Driver x(display);
    const auto fail = [&](const QString& why) {
        measured.failure = program.name + ": " + why;
        process.kill();
        process.waitForFinished(10000);
    };
    if (!process.waitForStarted(60000) || !x.ready())
        return fail("cannot start it or reach the display");

    std::optional<QRect> prompt;
    if (!x.waitFor([&] { return (prompt = x.windowTitled(program.promptTitle)).has_value(); }))
        return fail("no password prompt appeared");
    measured.start.push_back(double(started.nsecsElapsed()) / 1e6);
    x.movePointer(prompt->center());
    x.settle();
    x.type(QString::fromWCharArray(kPassword));
    x.settle();
    // Until the open window is there (a program may first draw its prompt waiting).
    std::optional<QRect> window;
    const double open =
        x.respond([&] { x.key(XK_Return); },
                  [&](const auto&) { return (window = x.windowTitled(program.windowTitle)).has_value(); });
    if (open < 0 || !window)
        return fail("the password did not open the wallet");
    x.movePointer(window->center());
    x.settle();
    measured.open.push_back(open);
    measured.residentAfterOpen.push_back(xsession::residentMiB(process.processId()));

    program.focusSearch(x);
    x.settle();
    if (!program.typedFirst.isEmpty()) {
        x.type(program.typedFirst);
        x.settle();
    }
    // Until the results are drawn, not only the letter in the field.
    measured.firstSearch.push_back(x.respond([&] { x.key(program.searchKey); }, xsession::Driver::drewLarge));
    measured.residentAfterSearch.push_back(xsession::residentMiB(process.processId()));

    program.focusResults(x);
    x.settle();
    for (int i = 0; i < kPresses; ++i)
        measured.down.push_back(x.respond([&] { x.key(XK_Down); }));
    for (int i = 0; i < kPresses; ++i)
        measured.pageDown.push_back(x.respond([&] { x.key(XK_Page_Down); }));
    for (int i = 0; i < kEnds; ++i) {
        measured.end.push_back(x.respond([&] { x.key(XK_End); }));
        x.key(XK_Home);
        x.settle();
    }
    x.movePointer(window->topLeft() + QPoint(int(window->width() * program.resultsSpot.x()),
                                             int(window->height() * program.resultsSpot.y())));
    x.settle();
    for (int i = 0; i < kPresses; ++i)
        measured.wheel.push_back(x.respond([&] { x.wheelDown(kWheelClicks); }));
    x.movePointer(window->center());
    x.settle();

    program.clearSearch(x);
    x.settle(3000);
    measured.residentAfterClearing.push_back(xsession::residentMiB(process.processId()));
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

Program kestrinProgram(const char* name, const char* binary)
{
    Program program;
    program.name = name;
    program.binary = binary;
    program.file = benchWallet().path;
    program.prepare = [](const QDir& home) {
        // As after a first run: no sample wallet question, no rating prompt, no sync, no reports.
        QSettings settings(home.filePath("config/Velmo Software/Kestrin.ini"), QSettings::IniFormat);
        settings.setValue("LatestBuild", 99999999);
        settings.setValue("DontAskForRatingAgain", true);
        settings.setValue("DisableCrashReporting", true);
        settings.setValue("CloudSyncOnStart", false);
        settings.setValue("EnableLaunchWindow", false);
        settings.sync();
    };
    program.promptTitle = "Password";
    program.windowTitle = "open";
    program.focusSearch = [](xsession::Driver& x) { x.key(XK_f, true); };
    program.searchKey = XK_v;
    program.focusResults = [](xsession::Driver& x) { x.key(XK_Tab); };
    // The results take the left column, below the search field.
    program.resultsSpot = {0.15, 0.5};
    program.clearSearch = [](xsession::Driver& x) {
        x.key(XK_f, true);
        x.settle();
        x.key(XK_BackSpace);
    };
    return program;
}

Program keepassxcProgram()
{
    Program program;
    program.name = "KeePassXC";
    program.binary = QStandardPaths::findExecutable("keepassxc");
    program.file = keepassDatabase();
    program.prepare = [](const QDir&) {};
    program.promptTitle = "[Locked]";
    // The title loses "[Locked]" once the database is open.
    program.windowTitle = "keepass.kdbx - KeePassXC";
    // Opening leaves the focus in the search field, which searches from the second letter.
    program.focusSearch = [](xsession::Driver&) {};
    program.typedFirst = "v";
    program.searchKey = XK_a;
    program.focusResults = [](xsession::Driver& x) { x.key(XK_Down); };
    // The entries' table takes the upper right of the window, the entry's preview the lower.
    program.resultsSpot = {0.6, 0.3};
    program.clearSearch = [](xsession::Driver& x) { x.key(XK_Escape); };
    return program;
}

struct Results {
    Measured kestrin;
    Measured kestrinUnwiped;
    Measured keepassxc;
    bool keepassxcMissing = false;
};

// Runs the launches once, on a private X server; none without one.
const Results* windowResults()
{
    static xsession::PrivateXServer server;
    static const std::optional<Results> results = []() -> std::optional<Results> {
        if (server.display().isEmpty())
            return std::nullopt;
        Results made;
        const Program kestrin = kestrinProgram("Kestrin", KESTRIN_PROGRAM);
        const Program kestrinUnwiped = kestrinProgram("Kestrin without the wipe", KESTRIN_PROGRAM_UNWIPED);
        const Program keepassxc = keepassxcProgram();
        made.keepassxcMissing = keepassxc.binary.isEmpty() || keepassxc.file.isEmpty();
        // In turns, so that a change in the machine's load falls on all.
        for (int i = 0; i < kSessions; ++i) {
            if (made.kestrin.failure.isEmpty())
                measureLaunch(kestrin, server.display(), made.kestrin);
            if (made.kestrinUnwiped.failure.isEmpty())
                measureLaunch(kestrinUnwiped, server.display(), made.kestrinUnwiped);
            if (!made.keepassxcMissing && made.keepassxc.failure.isEmpty())
                measureLaunch(keepassxc, server.display(), made.keepassxc);
        }
        return made;
    }();
    return results ? &*results : nullptr;
}

// Reports the next of the measured milliseconds as one repetition of one iteration: the figure
// kept for the goals and the closing table is the median of the repetitions, which one slow
// repaint in a run cannot move as it moves a mean.
void report(benchmark::State& state, const Measured& measured, const std::vector<double> Measured::*samples,
            size_t& next)
{
    const std::vector<double>& values = measured.*samples;
    if (!measured.failure.isEmpty() || values.empty()) {
        state.SkipWithError(measured.failure.isEmpty() ? "nothing measured" : measured.failure.toUtf8().constData());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(values[next++ % values.size()] / 1000);
    state.counters["resident_after_open_MiB"] = median(measured.residentAfterOpen);
    state.counters["resident_after_search_MiB"] = median(measured.residentAfterSearch);
    state.counters["resident_after_clearing_MiB"] = median(measured.residentAfterClearing);
}

void registerWindowBenchmarks()
{
    const auto add = [](const std::string& name, const Measured Results::*who,
                        const std::vector<double> Measured::*samples, int count) {
        const bool keepassxc = who == &Results::keepassxc;
        auto next = std::make_shared<size_t>(0);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [who, keepassxc, samples, next](benchmark::State& state) {
                                         const Results* results = windowResults();
                                         if (!results) {
                                             state.SkipWithError("Xvfb did not start");
                                             return;
                                         }
                                         if (keepassxc && results->keepassxcMissing) {
                                             state.SkipWithError(
                                                 "keepassxc is not installed (tools/bench installs it)");
                                             return;
                                         }
                                         report(state, results->*who, samples, *next);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(count)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    };
    const std::pair<std::string, const Measured Results::*> programs[] = {{"Kestrin", &Results::kestrin},
                                                                          {"KestrinUnwiped", &Results::kestrinUnwiped},
                                                                          {"KeePassXC", &Results::keepassxc}};
    for (const auto& [name, who] : programs) {
        add(name + "/start", who, &Measured::start, kSessions);
        add(name + "/open", who, &Measured::open, kSessions);
        add(name + "/firstSearchKeystroke", who, &Measured::firstSearch, kSessions);
        add(name + "/downInResults", who, &Measured::down, kSessions * kPresses);
        add(name + "/pageDownInResults", who, &Measured::pageDown, kSessions * kPresses);
        add(name + "/endInResults", who, &Measured::end, kSessions * kEnds);
        add(name + "/fiveWheelClicksInResults", who, &Measured::wheel, kSessions * kPresses);
    }
}

void printRatios(const char* title, const Measured& ours, const Measured& theirs)
{
    if (!ours.failure.isEmpty() || !theirs.failure.isEmpty())
        return;
    std::printf("\n%s, medians (slowest), window to window on the same data:\n", title);
    const auto line = [](const char* what, const std::vector<double>& a, const std::vector<double>& b,
                         const char* unit) {
        const double x = median(a);
        const double y = median(b);
        const double slowestX = a.empty() ? 0 : *std::max_element(a.begin(), a.end());
        const double slowestY = b.empty() ? 0 : *std::max_element(b.begin(), b.end());
        std::printf("  %-34s %8.1f (%6.1f) %s / %8.1f (%6.1f) %s = %.2fx\n", what, x, slowestX, unit, y, slowestY, unit,
                    y > 0 ? x / y : 0.0);
    };
    line("start (to the password prompt)", ours.start, theirs.start, "ms");
    line("open (Return to window painted)", ours.open, theirs.open, "ms");
    line("first search keystroke", ours.firstSearch, theirs.firstSearch, "ms");
    line("Down in the results", ours.down, theirs.down, "ms");
    line("Page_Down in the results", ours.pageDown, theirs.pageDown, "ms");
    line("End in the results", ours.end, theirs.end, "ms");
    line("five wheel clicks over the results", ours.wheel, theirs.wheel, "ms");
    line("resident after opening", ours.residentAfterOpen, theirs.residentAfterOpen, "MiB");
    line("resident after the search", ours.residentAfterSearch, theirs.residentAfterSearch, "MiB");
    line("resident after clearing it", ours.residentAfterClearing, theirs.residentAfterClearing, "MiB");
}

void printRatios()
{
    const Results* results = windowResults();
    if (!results)
        return;
    if (!results->keepassxcMissing)
        printRatios("Kestrin / KeePassXC", results->kestrin, results->keepassxc);
    printRatios("Kestrin / Kestrin without the freed-memory wipe", results->kestrin, results->kestrinUnwiped);
}

// Offscreen, in this process: types the password into the prompt and presses OK.
class ScriptedPrompt : public ModalRunner {
public:
    bool runModal(QDialog& dialog) override
    {
        dialog.findChild<QLineEdit*>("passwordField")->setText(QString::fromWCharArray(kPassword));
        dialog.findChild<QPushButton*>("okButton")->click();
        return dialog.result() == QDialog::Accepted;
    }
};

// Notes the first paint of the tree.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void openToFirstPaintInProcess(benchmark::State& state)
{
    const BenchWallet& wallet = benchWallet();
    ScriptedPrompt prompt;
    AppSeams::setModalRunner(&prompt);
    UserPreferences::setValue("EnableLaunchWindow", false);
    ProgramServices services;
    AppController controller(services.shell());
    for (auto _ : state) {
        PaintWatch watch;
        bool done = false;
        // The window is shown inside the open call; it paints on a later turn of the loop.
        const QMetaObject::Connection shown =
            QObject::connect(&controller.documentController(), &WalletDocumentController::documentsChanged, [&] {
                const auto& documents = controller.documentController().documents();
                if (!documents.isEmpty() && documents.first()->window())
                    documents.first()->window()->treeView()->viewport()->installEventFilter(&watch);
            });
        controller.documentController().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(wallet.path), true, [&](WalletDocument*, bool, const auto&) { done = true; });
        QObject::disconnect(shown);
        while (!done || !watch.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done && controller.documentController().documents().isEmpty()) {
                state.SkipWithError("the wallet did not open");
                return;
            }
        }
        state.PauseTiming();
        WalletDocument* document = controller.documentController().documents().first();
        if (!document->getSelectedWalletObject())
            state.SkipWithError("nothing is selected");
        document->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    AppSeams::setModalRunner(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The in-process measurement draws offscreen; the programs measured whole get the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        registerWindowBenchmarks();
    } else {
        std::printf("Xvfb is not installed: measuring Kestrin's opening in this process, offscreen, without "
                    "KeePassXC.\n");
        benchmark::RegisterBenchmark("Kestrin/openToFirstPaintInProcess", openToFirstPaintInProcess)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios();
    benchmark::Shutdown();
    return 0;
}
