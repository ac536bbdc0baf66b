// Selecting another card in the wallet window's card column until its face is laid out and
// painted, on a wallet of 10,000 cards of every type (200 categories of 50) beside one of 100.
// Goal: a median of at most 10 ms, within 20 % of the small wallet's (no growth with the size).
// With the card preview beside the face (its HTML made and laid out for every selection): a
// median of at most 25 ms on the 10,000 cards.
// The same until the whole card pane is painted (the face or the grid, with the details and the
// notes below). Goal: a median of at most 16 ms, within 20 % of the small wallet's.
// And a real selection: Down pressed in the tree of a wallet window until the window is painted
// again, with everything a selection pays (the recent-cards list, the settings store and any
// writing of the settings file, which the counter "settings_file_writes" counts per selection).
#include "BenchWallet.h"

#include "app/AppController.h"
#include "app/AppSeams.h"
#include "app/UserPreferences.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "base/UserDefaults.h"
#include "cardui/CardUiRegistration.h"

#include "cardui/CardPreview.h"
#include "cardui/CardViewController.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kCardsPerCategory = 50;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_card_face";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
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
        CardViewController controller(file);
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
            next = (next + 997) % cards.size();
            QPainter painter(&canvas);
            view.drawRect(painter, QRectF(canvas.rect()));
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
        CardViewController controller(file);
        controller.handleFlexView(int(state.range(1)));
        QWidget& pane = *controller.widget();
        pane.resize(445, 558);
        pane.show();
        QImage canvas(pane.size(), QImage::Format_ARGB32_Premultiplied);
        size_t next = 0;
        for (auto _ : state) {
            controller.showWalletObject(cards[next]);
            next = (next + 997) % cards.size();
            QPainter painter(&canvas);
            pane.render(&painter);
        }
        pane.hide();
    }
    file.close();
}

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
    registerCardUi();
    ScriptedPrompt prompt;
    AppSeams::setModalRunner(&prompt);
    UserPreferences::setValue("EnableLaunchWindow", false);
    {
        AppController controller;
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
        int writes = 0;
        int64_t selections = 0;
        for (auto _ : state) {
            const auto before = settingsFileVersion();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(tree, &down);
            // What the selection posted, then the repainting of what it changed.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (settingsFileVersion() != before)
                ++writes;
            ++selections;
        }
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
