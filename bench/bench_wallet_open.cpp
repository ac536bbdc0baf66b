// Opening a wallet as a user meets it: open, unlock (the key derivation at the default cost of a
// new password key, about 0.1 s), load the category tree with every card's object, close; at
// 1,000, 10,000 and 40,000 cards in 200 categories, with the peak memory of a child process that
// does it once. Beside it, KeePassXC's `keepassxc-cli ls -R -f` on a database of the same shape
// whose key derivation is tuned to the same 0.1 s (skipped with a message where keepassxc-cli is
// missing). Goals: at most 0.3x KeePassXC's time at 10,000 cards and 0.25x at 40,000.
#include "BenchWallet.h"

#include "walletmodel/WalletDatabaseFile.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kCategories = 200;
const char* const kKeePassPassword = "bench password\n";

std::map<int, std::unique_ptr<BenchWallet>> g_wallets;
std::map<int, double> g_ourSeconds, g_keePassSeconds;

const BenchWallet& walletOf(int cards)
{
    auto& wallet = g_wallets[cards];
    if (!wallet)
        wallet = std::make_unique<BenchWallet>(QString("open-%1.wlt").arg(cards), kCategories, cards / kCategories);
    return *wallet;
}

bool openUnlockLoadClose(const QString& path, int cards)
{
    WalletDatabaseFile file;
    const bool loaded = file.open(path, QString()) && file.providePassword(QString::fromWCharArray(kBenchPassword)) &&
                        file.loadCategories() && file.cardCount() == uint32_t(cards);
    file.close();
    return loaded;
}

// Runs the work in a child process: its wall time in seconds and peak resident size in MiB.
template <class Work>
bool inChild(Work work, double& seconds, double& peakMiB)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakMiB = double(usage.ru_maxrss) / 1024.0;
    return true;
}

void OpenUnlockTreeClose(benchmark::State& state)
{
    const int cards = int(state.range(0));
    const BenchWallet& wallet = walletOf(cards);
    if (wallet.path.isEmpty()) {
        state.SkipWithError("cannot build the wallet");
        return;
    }
    for (auto _ : state) {
        if (!openUnlockLoadClose(wallet.path, cards)) {
            state.SkipWithError("cannot open the wallet");
            return;
        }
    }
    double seconds = 0, peak = 0;
    if (inChild([&] { return openUnlockLoadClose(wallet.path, cards); }, seconds, peak))
        state.counters["peak_MiB"] = peak;
}

// The same shape as KeePass XML: groups "Category NNN" of entries "Card NN" with the same texts.
bool writeKeePassXml(const std::string& path, int cards)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    uint64_t uuid = 0;
    const auto nextUuid = [&uuid] {
        // Sixteen bytes in Base64: a running number, then a fixed tail.
        const QByteArray bytes = QByteArray::number(qulonglong(++uuid)).rightJustified(16, '0');
        return bytes.toBase64().toStdString();
    };
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta><Generator>bench</Generator>"
                 "</Meta><Root><Group><UUID>%s</UUID><Name>Root</Name>\n",
                 nextUuid().c_str());
    for (int c = 0; c < kCategories; ++c) {
        std::fprintf(out, "<Group><UUID>%s</UUID><Name>Category %03d</Name>\n", nextUuid().c_str(), c);
        for (int n = 0; n < cards / kCategories; ++n)
            std::fprintf(out,
                         "<Entry><UUID>%s</UUID><String><Key>Title</Key><Value>Card %02d</Value></String>"
                         "<String><Key>Notes</Key><Value>Some text of the first field</Value></String>"
                         "<String><Key>UserName</Key><Value>user.name@example.com</Value></String>"
                         "<String><Key>Password</Key><Value ProtectInMemory=\"True\">correct horse battery "
                         "staple</Value></String><String><Key>URL</Key><Value>https://www.example.com/sign-in"
                         "</Value></String></Entry>\n",
                         nextUuid().c_str(), n);
        std::fprintf(out, "</Group>\n");
    }
    std::fprintf(out, "</Group></Root></KeePassFile>\n");
    return std::fclose(out) == 0;
}

// Runs keepassxc-cli with the arguments, the given text on its standard input and its output
// thrown away; true when it exits with 0.
bool runKeePass(const std::vector<std::string>& arguments, const char* input, double& seconds, double& peakMiB)
{
    return inChild(
        [&] {
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0)
                return false;
            const pid_t cli = fork();
            if (cli == 0) {
                dup2(pipeEnds[0], 0);
                close(pipeEnds[1]);
                if (FILE* null = std::fopen("/dev/null", "w")) {
                    dup2(fileno(null), 1);
                    dup2(fileno(null), 2);
                }
                std::vector<char*> argv{const_cast<char*>("keepassxc-cli")};
                for (const std::string& argument : arguments)
                    argv.push_back(const_cast<char*>(argument.c_str()));
                argv.push_back(nullptr);
                execvp("keepassxc-cli", argv.data());
                _exit(127);
            }
            close(pipeEnds[0]);
            const bool written = write(pipeEnds[1], input, strlen(input)) == ssize_t(strlen(input));
            close(pipeEnds[1]);
            int status = 0;
            return written && waitpid(cli, &status, 0) == cli && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        },
        seconds, peakMiB);
}

void KeePassXcListing(benchmark::State& state)
{
    const int cards = int(state.range(0));
    if (system("command -v keepassxc-cli >/dev/null 2>&1") != 0) {
        state.SkipWithError("keepassxc-cli is missing (Debian's keepassxc): no comparison");
        return;
    }
    const BenchWallet& wallet = walletOf(cards);
    const std::string base = QString(wallet.path).replace(".wlt", "").toStdString();
    const std::string xml = base + ".xml", database = base + ".kdbx";
    std::remove(database.c_str());
    double seconds = 0, peak = 0;
    const std::string twice = std::string(kKeePassPassword) + kKeePassPassword;
    if (wallet.path.isEmpty() || !writeKeePassXml(xml, cards) ||
        !runKeePass({"import", "-q", "-p", "-t", "100", xml, database}, twice.c_str(), seconds, peak)) {
        state.SkipWithError("cannot make the KeePassXC database");
        return;
    }
    for (auto _ : state) {
        if (!runKeePass({"ls", "-q", "-R", "-f", database}, kKeePassPassword, seconds, peak)) {
            state.SkipWithError("keepassxc-cli ls failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MiB"] = peak;
    std::remove(xml.c_str());
    std::remove(database.c_str());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string& name = run.run_name.function_name;
            const int cards = std::stoi(run.run_name.args);
            const double seconds = run.GetAdjustedRealTime() / 1000.0;
            (name == "KeePassXcListing" ? g_keePassSeconds : g_ourSeconds)[cards] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(OpenUnlockTreeClose)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(KeePassXcListing)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [cards, ours] : g_ourSeconds)
        if (const auto theirs = g_keePassSeconds.find(cards); theirs != g_keePassSeconds.end() && theirs->second > 0)
            std::printf("%d cards: Kestrin %.0f ms, KeePassXC %.0f ms, Kestrin / KeePassXC = %.2fx\n", cards,
                        ours * 1000, theirs->second * 1000, ours / theirs->second);
    g_wallets.clear();
    benchmark::Shutdown();
    return 0;
}
