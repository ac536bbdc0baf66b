// Wallet XML: export and import of a wallet of 5,000 cards, without pictures and with 12 MiB of
// embedded pictures, in the encrypted mode of the application's entry points. Goals: a round trip
// (export to a file, import of that file) within 2 s without pictures and 5 s with them, at a peak
// of at most 300 MiB. The peak is that of a child process that makes one round trip.
//
// The import makes a format-12 wallet, whose 16-bit block numbers hold at most 16 MiB: 20 MiB of
// pictures cannot make the round trip, so the pictures take 12 MiB.
//
// The files go into $KESTRIN_BENCH_DIR, else a new folder under the current one. Everything
// written before a benchmark (the wallets, the document an import reads) is synced to the disk
// first: the export used to pay for the write-back of the 30 MB of wallets made just before it.
// Each repetition of a case runs in its own process forked from the same state, after one untimed
// run of its work (see timeInChild): export alone plus import alone then add up to the round trip.
// The median of five repetitions counts.
#include "ChildFigures.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCards = 5000;
constexpr int kCategories = 20;
constexpr int kPictures = 6;
constexpr uint32_t kPictureBytes = 2 * 1024 * 1024; // six of them: 12 MiB
const wchar_t* const kPassword = L"bench password";

std::filesystem::path g_folder;

std::wstring pathOf(const char* name) { return (g_folder / name).wstring(); }

const char* walletName(bool pictures) { return pictures ? "pictures.wlt" : "cards.wlt"; }

bool makeWallet(bool pictures)
{
    const std::wstring path = pathOf(walletName(pictures));
    std::filesystem::remove(path);
    DBWallet::Wallet wallet(12);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 0, 0) || wallet.setPassword(kPassword))
        return false;
    for (int c = 0; c < kCategories; ++c) {
        auto* category = new DBWallet::Category;
        category->setId(uint64_t(c + 1));
        category->setName((L"Category " + std::to_wstring(c)).c_str());
        if (wallet.appendCategory(category))
            return false;
    }
    std::vector<uint8_t> picture(kPictureBytes);
    for (int i = 0; i < kCards; ++i) {
        DBWallet::DDCardRec card;
        const std::wstring n = std::to_wstring(i);
        uint32_t code = card.CreateCard((L"Card " + n).c_str(), uint64_t(i % kCategories + 1), 5, ~uint64_t(0));
        for (uint16_t field = 0x8016; !code && field < 0x801C; ++field)
            code = card.SetCharField(field, (L"Value " + n + L" of field " + std::to_wstring(field)).c_str());
        if (!code)
            code = card.SetFieldLabel(0x8016, L"Account number");
        if (!code)
            code =
                card.SetCharField(DBWallet::DDCardRec::NOTES,
                                  (L"Notes of card " + n + L"\r\nwith a second line and a little more text").c_str());
        if (!code && pictures && i < kPictures) {
            for (uint32_t b = 0; b < kPictureBytes; ++b)
                picture[b] = uint8_t(b * 7 + i * 131 + (b >> 9));
            code = card.EmbedFileData(wallet, DBWallet::DDCardRec::SLOT_PICTURE, picture.data(), kPictureBytes,
                                      (L"picture" + n + L".png").c_str(), true);
        }
        if (!code)
            code = wallet.addCard(card, true);
        // Blocks a transaction replaced are free again only once it is committed.
        if (!code && (i < kPictures || i % 500 == 0))
            code = wallet.commit();
        if (code) {
            std::fprintf(stderr, "card %d: error %u\n", i, code);
            return false;
        }
    }
    return wallet.commit() == 0 && wallet.close() == 0;
}

void exportWallet(bool pictures)
{
    WltXmlConverter::exportToFile(pathOf(walletName(pictures)).c_str(), pathOf("wallet.xml").c_str(), false, nullptr,
                                  false);
}

void importWallet()
{
    WltXmlConverter::importFromFile(pathOf("wallet.xml").c_str(), pathOf("copy.wlt").c_str(), nullptr);
}

// The largest resident size of a child process that makes one round trip, in MiB.
double roundTripPeakMiB(bool pictures)
{
    const pid_t child = fork();
    if (child == 0) {
        try {
            exportWallet(pictures);
            importWallet();
        } catch (const WltXmlConverter::Exception&) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

constexpr int kTimedRuns = 3;
constexpr int kRepetitions = 5;

// Each repetition of a case runs in a child forked from the same state (the wallets made, nothing
// else run; see ChildFigures.h), so that none inherits what an earlier case left behind. The
// allocator keeps glibc's defaults, as the program does: the untimed run leaves the heap as a
// program that has exported once has it (glibc raises its threshold for mapping a block afresh to
// the largest block freed, up to 32 MiB). The child makes the document the import reads, does the
// case's work once untimed, syncs what it wrote, then times kTimedRuns runs and hands back each
// run's wall seconds and then each run's processor seconds (the disk's flushes vary a lot from run
// to run on a busy machine; the processor time does not).
template <class Work>
std::vector<double> timeInChild(bool pictures, Work work, std::string& failure)
{
    const auto processorSeconds = [] {
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    return figuresFromChild(
        2 * kTimedRuns,
        [&] {
            std::vector<double> seconds(2 * kTimedRuns);
            try {
                exportWallet(pictures);
                work(pictures);
                // Files just written are still on their way to the disk: left there, their
                // write-back lands in the first timed flushes.
                ::sync();
                for (int run = 0; run < kTimedRuns; ++run) {
                    const double processorStart = processorSeconds();
                    const auto start = std::chrono::steady_clock::now();
                    work(pictures);
                    seconds[run] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    seconds[kTimedRuns + run] = processorSeconds() - processorStart;
                }
            } catch (const WltXmlConverter::Exception& exception) {
                throw std::runtime_error(
                    std::string(exception.message(), exception.message() + wcslen(exception.message())));
            }
            return seconds;
        },
        failure);
}

template <class Work>
void measure(benchmark::State& state, Work work)
{
    const bool pictures = state.range(0) != 0;
    std::string failure;
    const std::vector<double> seconds = timeInChild(pictures, work, failure);
    if (seconds.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    size_t run = 0;
    for (auto _ : state)
        state.SetIterationTime(seconds[run++]);
    std::vector<double> processor(seconds.begin() + kTimedRuns, seconds.end());
    std::sort(processor.begin(), processor.end());
    state.counters["cpu_ms"] = processor[kTimedRuns / 2] * 1000;
    state.SetLabel(pictures ? "5000 cards, 12 MiB of pictures" : "5000 cards");
}

void XmlExport(benchmark::State& state)
{
    measure(state, [](bool pictures) { exportWallet(pictures); });
}

void XmlImport(benchmark::State& state)
{
    measure(state, [](bool) { importWallet(); });
}

void XmlRoundTrip(benchmark::State& state)
{
    measure(state, [](bool pictures) {
        exportWallet(pictures);
        importWallet();
    });
    const double peakMiB = roundTripPeakMiB(state.range(0) != 0);
    if (peakMiB < 0)
        state.SkipWithError("the round trip's own process failed");
    state.counters["peak_MiB"] = peakMiB;
}

} // namespace

// The median of the repetitions counts: each is a process of its own, placed afresh.
void repeatedInProcessesOfTheirOwn(benchmark::internal::Benchmark* bench)
{
    bench->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kTimedRuns)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseManualTime();
}

BENCHMARK(XmlExport)->Apply(repeatedInProcessesOfTheirOwn);
BENCHMARK(XmlImport)->Apply(repeatedInProcessesOfTheirOwn);
BENCHMARK(XmlRoundTrip)->Apply(repeatedInProcessesOfTheirOwn);

int main(int argc, char** argv)
{
    bool ownFolder = false;
    if (const char* folder = std::getenv("KESTRIN_BENCH_DIR"); folder && *folder) {
        g_folder = folder;
    } else {
        char made[] = "./bench-xml-XXXXXX";
        if (!mkdtemp(made)) {
            std::perror("mkdtemp");
            return 1;
        }
        g_folder = std::filesystem::absolute(made);
        ownFolder = true;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!makeWallet(false) || !makeWallet(true)) {
        std::fprintf(stderr, "cannot make the benchmark's wallets\n");
        return 1;
    }
    ::sync();
    benchmark::RunSpecifiedBenchmarks();
    for (const char* name : {"cards.wlt", "pictures.wlt", "wallet.xml", "copy.wlt"})
        std::filesystem::remove(g_folder / name);
    if (ownFolder)
        std::filesystem::remove(g_folder);
    benchmark::Shutdown();
    return 0;
}
