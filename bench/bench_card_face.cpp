// Selecting another card in the wallet window's card column until its face is laid out and
// painted, on a wallet of 10,000 cards of every type (200 categories of 50) beside one of 100.
// Goal: a median of at most 10 ms, within 20 % of the small wallet's (no growth with the size).
// Each selection reads its card from the wallet, as a card's first selection does: the card
// shown before is made to forget what it read, or the small wallet, whose cards come round
// again every 100 selections, would show cards read already where the large one reads them.
// With the card preview beside the face (its HTML made and laid out for every selection): a
// median of at most 25 ms on the 10,000 cards.
// The same until the whole card pane is painted (the face or the grid, with the details and the
// notes below). Goal: a median of at most 16 ms, within 20 % of the small wallet's.
// And a real selection: Down pressed in the tree of a wallet window until the window is painted
// again and its pixels have reached the display server, with everything a selection pays (the
// recent-cards list, the settings store and any writing of the settings file, which the counter
// "settings_file_writes" counts per selection). The window is a real one on the desktop's display,
// else on a private Xvfb where one is installed, else offscreen.
// bench_card_face_wiped is this program freeing as Kestrin does, each freed block wiped first: the
// two side by side give what the wipe costs.
#include "BenchPrivateFolders.h"
#include "BenchWallet.h"
#include "PrivateXServer.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "base/UserDefaults.h"
#include "program/ProgramServices.h"

#include "cardui/CardLayoutView.h"
#include "cardui/CardPreview.h"
#include "cardui/CardViewController.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <cstdlib>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kCardsPerCategory = 50;

// The windows are real ones on a display server: the desktop's, else a private Xvfb where one is
// installed, else offscreen. Settings and data (the wallet backups) go to folders of the benchmark's own.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_card_face";
    static char* argv[] = {name, nullptr};
    static const BenchPrivateFolders folders;
    static std::unique_ptr<xsession::PrivateXServer> server;
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            server = std::make_unique<xsession::PrivateXServer>();
            if (server->display().isEmpty()) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            } else {
                qputenv("DISPLAY", server->display().toLatin1());
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Waits until the drawing reached the display server: a round trip returns only after the server
// has handled every request sent before it, the window's new pixels among them.
void waitForTheDisplay()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
}

// The card forgets everything a selection read of it.
void forgetWhatWasRead(WalletObject& object)
{
    auto& card = static_cast<CardObject&>(object);
    card.purgeName();
    card.purgeNotes();
    card.purgeIcon();
    card.purgeScalarProperties();
    card.purgeFieldList();
    card.purgeCardColorScalar();
    card.purgeTextColorScalar();
    card.purgeAttachment();
}

const QString& benchWallet(int cards)
{
    static std::map<int, std::unique_ptr<BenchWallet>> wallets;
    auto& wallet = wallets[cards];
    if (!wallet)
        wallet = std::make_unique<BenchWallet>(QString("card-face-%1.wlt").arg(cards), cards / kCardsPerCategory,
                                               kCardsPerCategory);
    return wallet->path;
}

void selectCard(benchmark::State& state, bool withPreview)
{
    application();
    WalletDatabaseFile file;
    if (!file.open(benchWallet(int(state.range(0))), QString()) ||
        !file.providePassword(QString::fromWCharArray(kBenchPassword)) || !file.loadCategories()) {
        state.SkipWithError("cannot load the wallet");
        return;
    }
    std::vector<WalletObject*> cards;
    for (const auto& category : file.categories())
        for (const auto& card : *category->children())
            cards.push_back(card.get());
    {
        ProgramServices services;
        CardViewController controller(file, services.shell().fillgate);
        CardLayoutView& view = controller.layoutView();
        view.resize(400, 300);
        CardPreview preview;
        preview.resize(400, 300);
        QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
        size_t next = 0;
        for (auto _ : state) {
            controller.showWalletObject(cards[next]);
            if (withPreview) {
                preview.showWalletObject(cards[next]);
                // Laid out as it is shown.
                preview.document()->setTextWidth(preview.viewport()->width());
                benchmark::DoNotOptimize(preview.document()->size());
            }
            QPainter painter(&canvas);
            view.drawRect(painter, QRectF(canvas.rect()));
            forgetWhatWasRead(*cards[next]);
            next = (next + 997) % cards.size();
        }
    }
    file.close();
}

void selectCardUntilPainted(benchmark::State& state) { selectCard(state, false); }
void selectCardWithPreview(benchmark::State& state) { selectCard(state, true); }

// range(1): the display setting, 0 the card face, 1 the grid.
void selectCardUntilPaneIsPainted(benchmark::State& state)
{
    application();
    WalletDatabaseFile file;
    if (!file.open(benchWallet(int(state.range(0))), QString()) ||
        !file.providePassword(QString::fromWCharArray(kBenchPassword)) || !file.loadCategories()) {
        state.SkipWithError("cannot load the wallet");
        return;
    }
    std::vector<WalletObject*> cards;
    for (const auto& category : file.categories())
        for (const auto& card : *category->children())
            cards.push_back(card.get());
    {
        ProgramServices services;
        CardViewController controller(file, services.shell().fillgate);
        controller.handleFlexView(int(state.range(1)));
        QWidget& pane = *controller.widget();
        pane.resize(445, 558);
        pane.show();
        QImage canvas(pane.size(), QImage::Format_ARGB32_Premultiplied);
        size_t next = 0;
        for (auto _ : state) {
            controller.showWalletObject(cards[next]);
            {
                QPainter painter(&canvas);
                pane.render(&painter);
            }
            forgetWhatWasRead(*cards[next]);
            next = (next + 997) % cards.size();
        }
        pane.hide();
    }
    file.close();
}

// Notes a paint of any widget of a window. A window repaints every changed widget in one pass.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& window) : m_window(window) {}
    bool painted = false;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType())
            painted = painted || static_cast<QWidget*>(object)->window() == &m_window;
        return false;
    }

private:
    QWidget& m_window;
};

// Types the benchmark wallet's password into the prompt and presses OK.
class ScriptedPrompt : public ModalRunner {
public:
    bool runModal(QDialog& dialog) override
    {
        dialog.findChild<QLineEdit*>("passwordField")->setText(QString::fromWCharArray(kBenchPassword));
        dialog.findChild<QPushButton*>("okButton")->click();
        return dialog.result() == QDialog::Accepted;
    }
};

// The settings file's inode and change time: a rewrite changes one or the other.
std::pair<ino_t, int64_t> settingsFileVersion()
{
    struct stat info {};
    if (::stat(QFile::encodeName(cpplib::UserDefaults::shared().fileName()).constData(), &info) != 0)
        return {0, 0};
    return {info.st_ino, int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

void selectInWalletWindow(benchmark::State& state)
{
    application();
    ScriptedPrompt prompt;
    AppSeams::setModalRunner(&prompt);
    UserPreferences::setValue("EnableLaunchWindow", false);
    {
        ProgramServices services;
        AppController controller(services.shell());
        if (!controller.openDocumentFile(QUrl::fromLocalFile(benchWallet(int(state.range(0))))) ||
            controller.documentController().documents().isEmpty()) {
            state.SkipWithError("cannot open the wallet");
            AppSeams::setModalRunner(nullptr);
            return;
        }
        WalletWindow* window = controller.documentController().documents().first()->window();
        window->resize(1000, 700);
        window->show();
        QTreeView* tree = window->treeView();
        tree->expandAll();
        tree->setFocus();
        QCoreApplication::processEvents();
        PaintWatch paints(*window);
        QCoreApplication::instance()->installEventFilter(&paints);
        int writes = 0;
        int64_t selections = 0;
        for (auto _ : state) {
            const auto before = settingsFileVersion();
            paints.painted = false;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(tree, &down);
            // What the selection posted, the repainting of what it changed, and what that posted.
            const QDeadlineTimer limit(5000);
            while (!paints.painted && !limit.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
            waitForTheDisplay();
            if (settingsFileVersion() != before)
                ++writes;
            ++selections;
        }
        QCoreApplication::instance()->removeEventFilter(&paints);
        state.counters["settings_file_writes"] =
            benchmark::Counter(double(writes) / double(std::max<int64_t>(selections, 1)));
        controller.documentController().closeAllDocuments();
    }
    AppSeams::setModalRunner(nullptr);
}

BENCHMARK(selectInWalletWindow)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(selectCardUntilPaneIsPainted)
    ->ArgsProduct({{100, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(selectCardUntilPainted)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(selectCardWithPreview)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
