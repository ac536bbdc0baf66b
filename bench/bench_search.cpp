// The wallet window's search on a wallet of 10,000 cards (200 categories of 50, four filled
// fields each): the first search after opening, which reads every card's fields once, and then
// single keystrokes that narrow the text, each until the results model holds the rows the list
// shows (every card first, then fewer). Goals: the first search within 300 ms, each later keystroke within 50 ms.
//
// The wallet goes into $KESTRIN_BENCH_DIR, else a new folder under the current one.
#include "BenchWallet.h"

#include "app/search/SearchResultsModel.h"
#include "walletmodel/CardSearch.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

const BenchWallet& wallet()
{
    static int argc = 1;
    static char name[] = "bench_search";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static BenchWallet built("search.wlt", 200, 50);
    return built;
}

bool openWallet(WalletDatabaseFile& file)
{
    return !wallet().path.isEmpty() && file.open(wallet().path, QString()) &&
           file.providePassword(QString::fromWCharArray(kBenchPassword)) && file.loadCategories();
}

void search(WalletDatabaseFile& file, SearchResultsModel& results, const QString& text)
{
    results.setResults(file, CardSearch::findCardsInWallet(file, text, true));
}

void firstSearchAfterOpening(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<WalletDatabaseFile>();
        if (!openWallet(*file)) {
            state.SkipWithError("cannot open the benchmark wallet");
            return;
        }
        SearchResultsModel results;
        state.ResumeTiming();
        // Found nowhere: every card's name, fields and notes are read.
        search(*file, results, "z");
        benchmark::DoNotOptimize(results.rowCount());
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.counters["cards"] = wallet().cards;
}
BENCHMARK(firstSearchAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(3);

void narrowingKeystroke(benchmark::State& state)
{
    WalletDatabaseFile file;
    if (!openWallet(file)) {
        state.SkipWithError("cannot open the benchmark wallet");
        return;
    }
    SearchResultsModel results;
    search(file, results, "z");
    // One keystroke an iteration, the text growing and starting again.
    const QStringList keystrokes{"c", "ca", "car", "card", "card ", "card 4", "card 42"};
    qsizetype next = 0;
    for (auto _ : state) {
        search(file, results, keystrokes[next]);
        benchmark::DoNotOptimize(results.rowCount());
        next = (next + 1) % keystrokes.size();
    }
}
BENCHMARK(narrowingKeystroke)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
