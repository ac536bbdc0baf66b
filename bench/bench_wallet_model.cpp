// The wallet model over a real wallet of 10,000 cards in 200 categories: opening, unlocking and
// loading the category tree with every card's object; one edited field of the first card again
// and again; the first edit of cards never edited before, in the middle of the table (with the
// file's growth, and its size after the compaction at close); reading every card's fields through
// the facade; and closing after a session that only read. Goals: a first edit within 10 ms that
// grows the file by at most 64 KiB, every card read within 0.5 s, a read-only close within 5 ms.
#include "BenchWallet.h"

#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>

#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr int kCategories = 200;
constexpr int kCardsPerCategory = 50;

const QString& benchWallet()
{
    static const BenchWallet wallet("model.wlt", kCategories, kCardsPerCategory);
    return wallet.path;
}

bool openAndLoad(WalletDatabaseFile& file)
{
    return !benchWallet().isEmpty() && file.open(benchWallet(), QString()) &&
           file.providePassword(QString::fromWCharArray(kBenchPassword)) && file.loadCategories();
}

std::shared_ptr<CardObject> cardAt(WalletDatabaseFile& file, int category, int card)
{
    const auto parent = std::static_pointer_cast<CategoryObject>(file.categories().at(category));
    return std::static_pointer_cast<CardObject>(parent->children()->at(card));
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void openUnlockAndLoadTree(benchmark::State& state)
{
    if (benchWallet().isEmpty()) { // built before the timing
        state.SkipWithError("cannot build the wallet");
        return;
    }
    for (auto _ : state) {
        WalletDatabaseFile file;
        if (!openAndLoad(file) || file.cardCount() != kCategories * kCardsPerCategory) {
            state.SkipWithError("cannot load the wallet");
            return;
        }
        file.close();
    }
}
BENCHMARK(openUnlockAndLoadTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void editOneFieldAgain(benchmark::State& state)
{
    WalletDatabaseFile file;
    if (!openAndLoad(file)) {
        state.SkipWithError("cannot load the wallet");
        return;
    }
    const auto field = cardAt(file, 0, 0)->fieldById(0x8016);
    int round = 0;
    for (auto _ : state) {
        field->setObjectValue(QString("Edited %1").arg(++round));
        if (field->rawDBValue() != QString("Edited %1").arg(round)) {
            state.SkipWithError("the edit was not written");
            return;
        }
    }
    file.close();
}
BENCHMARK(editOneFieldAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round edits a card never edited before, from the middle of the table on: with argument 0
// the new value has the old one's length, with 1 it is longer (the card's record grows). The
// cursor goes on across repetitions (--benchmark_repetitions), so every repetition edits fresh
// cards with new values; once a half of the table is used up the case says so.
void firstEditOfACard(benchmark::State& state)
{
    const bool longer = state.range(0) != 0;
    // Arguments 0 and 1 take cards of different halves of the second half of the table.
    constexpr int kRegion = kCategories / 4;
    const int firstCategory = kCategories / 2 + (longer ? kRegion : 0);
    static int nextCard[2] = {0, 0};
    int& cursor = nextCard[longer ? 1 : 0];
    if ((cursor + state.max_iterations) > kRegion * kCardsPerCategory) {
        state.SkipWithError("every card of this case's categories was edited already");
        return;
    }
    const qint64 sizeAtStart = QFileInfo(benchWallet()).size();
    WalletDatabaseFile file;
    if (!openAndLoad(file)) {
        state.SkipWithError("cannot load the wallet");
        return;
    }
    const qint64 sizeBefore = QFileInfo(benchWallet()).size();
    for (auto _ : state) {
        const int category = firstCategory + cursor / kCardsPerCategory;
        const int card = cursor % kCardsPerCategory;
        const auto field = cardAt(file, category, card)->fieldById(0x8016);
        // As long as "Some text of the first field", and different on every card.
        const QString value = longer ? QString("A longer text than the first field had, %1").arg(cursor)
                                     : QString("Some text of the first f%1").arg(cursor, 4, 10, QChar('0'));
        ++cursor;
        const auto start = std::chrono::steady_clock::now();
        field->setObjectValue(value);
        state.SetIterationTime(secondsSince(start));
        if (field->rawDBValue() != value) {
            state.SkipWithError("the edit was not written");
            return;
        }
    }
    const qint64 sizeAfter = QFileInfo(benchWallet()).size();
    state.counters["growth_KiB_per_edit"] = double(sizeAfter - sizeBefore) / 1024.0 / double(state.iterations());
    file.compactForClose();
    file.close();
    state.counters["KiB_over_start_after_compaction"] = double(QFileInfo(benchWallet()).size() - sizeAtStart) / 1024.0;
}
BENCHMARK(firstEditOfACard)->Arg(0)->Arg(1)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void readEveryCard(benchmark::State& state)
{
    WalletDatabaseFile file;
    if (!openAndLoad(file)) {
        state.SkipWithError("cannot load the wallet");
        return;
    }
    std::vector<uint64_t> ids;
    for (const auto& category : file.categories())
        for (const auto& card : *std::static_pointer_cast<CategoryObject>(category)->children())
            ids.push_back(card->objectid());
    for (auto _ : state) {
        size_t fields = 0;
        for (uint64_t id : ids)
            if (const auto list = file.getFieldListForCard(id))
                fields += size_t(list->size());
        if (fields != ids.size() * 4) {
            state.SkipWithError("a card did not read whole");
            return;
        }
    }
    state.SetLabel(std::to_string(ids.size()) + " cards");
    file.close();
}
BENCHMARK(readEveryCard)->Unit(benchmark::kMillisecond)->UseRealTime();

void closeAfterReading(benchmark::State& state)
{
    for (auto _ : state) {
        WalletDatabaseFile file;
        if (!openAndLoad(file) || !file.getFieldListForCard(cardAt(file, 0, 0)->objectid())) {
            state.SkipWithError("cannot load the wallet");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        file.close();
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(closeAfterReading)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bytes the process has read through system calls so far (the kernel's count, cache hits included).
double bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// Closing after a session that edited one field: a field edit cannot take a shortcut's card away,
// so the close reads no card table. Goal: within 2 ms, the wipe of the stack's dead frames
// included, nothing read.
void closeAfterAFieldEdit(benchmark::State& state)
{
    int round = 0;
    double read = 0;
    for (auto _ : state) {
        WalletDatabaseFile file;
        if (!openAndLoad(file)) {
            state.SkipWithError("cannot load the wallet");
            return;
        }
        const QString value = QString("Closing edit %1").arg(++round);
        const auto field = cardAt(file, kCategories - 1, kCardsPerCategory - 1)->fieldById(0x8016);
        field->setObjectValue(value);
        if (field->rawDBValue() != value) {
            state.SkipWithError("the edit was not written");
            return;
        }
        const double before = bytesReadSoFar();
        const auto start = std::chrono::steady_clock::now();
        file.close();
        state.SetIterationTime(secondsSince(start));
        read += bytesReadSoFar() - before;
    }
    state.counters["KiB_read_at_close"] = read / 1024.0 / double(state.iterations());
}
BENCHMARK(closeAfterAFieldEdit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
