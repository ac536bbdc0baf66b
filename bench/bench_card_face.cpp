// Selecting another card in the wallet window's card column until its face is laid out and
// painted, on a wallet of 10,000 cards of every type (200 categories of 50) beside one of 100.
// Goal: a median of at most 10 ms, within 20 % of the small wallet's (no growth with the size).
// With the card preview beside the face (its HTML made and laid out for every selection): a
// median of at most 25 ms on the 10,000 cards.
// The same until the whole card pane is painted (the face or the grid, with the details and the
// notes below). Goal: a median of at most 16 ms, within 20 % of the small wallet's.
#include "BenchWallet.h"

#include "cardui/CardPreview.h"
#include "cardui/CardViewController.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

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
