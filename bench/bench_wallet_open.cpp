// Opening a wallet as a user meets it, both sides as whole processes started by fork + exec with
// the password on their standard input: kestrin_wallet_list (open, unlock, load the category tree,
// print every card's path, close) on a format-13 wallet, beside `keepassxc-cli ls -R -f` on a
// KDBX 4 database of the same shape; at 1,000, 10,000 and 40,000 cards in 200 categories. Each
// run gives the process's wall time, processor time and peak resident size (wait4), and the
// number of entries it listed.
//
// Key derivation is matched: the wallet's password key gets the count a new wallet gets, and
// KeePassXC's AES-KDF is tuned to the time that count was measured to take. Both sides' derivation
// is measured the same way, in this process as processor time (median of three): Kestrin's
// PBKDF2-HMAC-SHA1 at the wallet's count through the wallet's own code, and the AES-KDF at the
// rounds `keepassxc-cli db-info` gives through OpenSSL's AES (the transform KeePassXC runs: each
// round encrypts the two 16-byte halves of the key with the seed). Both counts and times are
// printed. (The difference of a run refused for a wrong password and one refused for a missing
// file measures the same through the programs themselves, but a busy machine's noise in the
// programs' start is as large as the derivation.)
//
// Goals: at most 0.3x KeePassXC's time at 10,000 cards and 0.25x at 40,000. Without keepassxc-cli
// Kestrin is measured alone and the comparison says why it is missing.
#include "BenchWallet.h"
#include "ChildProcess.h"
#include "KeePassXc.h"
#include "Median.h"

#include "walletcrypto/Pbkdf2.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCategories = 200;
constexpr int kDerivationRuns = 3;

// One side's program and file.
struct Side {
    std::vector<std::string> command; // the program and its options, before the file
    std::string file;
    std::string password;

    ChildRun list() const
    {
        std::vector<std::string> arguments = command;
        arguments.push_back(file);
        return runChild(arguments, password + "\n");
    }
};

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The median processor time of the derivation, in ms.
template <class Derive>
double derivationMilliseconds(Derive derive)
{
    std::vector<double> runs;
    for (int i = 0; i < kDerivationRuns; ++i) {
        const double start = threadMilliseconds();
        if (!derive())
            return 0;
        runs.push_back(threadMilliseconds() - start);
    }
    return median(runs);
}

// An unlock's PBKDF2-HMAC-SHA1 of the password into a 32-byte key.
double kestrinDerivationMilliseconds(uint32_t iterations)
{
    const std::string password = QString::fromWCharArray(kBenchPassword).toStdString();
    const uint8_t salt[32] = {1, 2, 3};
    uint8_t key[32];
    return derivationMilliseconds([&] {
        return pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(password.data()), uint32_t(password.size()), salt,
                              sizeof salt, key, sizeof key, iterations) == 0;
    });
}

// AES-KDF: the 32-byte composite key encrypted `rounds` times, as two blocks, under the seed.
double keepassDerivationMilliseconds(unsigned long long rounds)
{
    const uint8_t seed[32] = {4, 5, 6};
    uint8_t key[32] = {7, 8, 9};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const double milliseconds = derivationMilliseconds([&] {
        if (!context || EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, seed, nullptr) != 1)
            return false;
        EVP_CIPHER_CTX_set_padding(context, 0);
        int produced = 0;
        for (unsigned long long round = 0; round < rounds; ++round)
            if (EVP_EncryptUpdate(context, key, &produced, key, sizeof key) != 1)
                return false;
        return true;
    });
    EVP_CIPHER_CTX_free(context);
    return milliseconds;
}

// What one side's listing runs gave.
struct Listing {
    std::vector<double> milliseconds, processorMilliseconds;
    double peakMiB = 0;
    long listed = 0;
};

// A wallet and a KeePassXC database of the same shape and key-derivation time.
struct Pair {
    std::unique_ptr<BenchWallet> wallet;
    Side kestrin, keepass;
    double kestrinDerivationMs = 0, keepassDerivationMs = 0;
    unsigned long long keepassRounds = 0;
    std::string keepassMissing; // why there is no KeePassXC side
    Listing kestrinListing, keepassListing;
};

std::map<int, Pair> g_pairs;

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
                 "</Meta><Root><Group><UUID>%s</UUID><Name>Root</Name>%s\n",
                 nextUuid().c_str(), kKeePassKdbx4Marker);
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

// KeePassXC tunes its rounds by its own clock; a second import corrects for the difference
// between that and the measured processor time.
void makeKeePassSide(Pair& pair, int cards)
{
    if (!haveKeePassXcCli()) {
        pair.keepassMissing = "keepassxc-cli is missing (Debian's keepassxc, installed by tools/bench)";
        return;
    }
    const std::string base = QString(pair.wallet->path).replace(".wlt", "").toStdString();
    const std::string xml = base + ".xml";
    pair.keepass = {{"keepassxc-cli", "ls", "-q", "-R", "-f"}, base + ".kdbx", "bench password"};
    if (!writeKeePassXml(xml, cards)) {
        pair.keepassMissing = "cannot write the KeePass XML";
        return;
    }
    double asked = pair.kestrinDerivationMs;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int milliseconds = std::clamp(int(std::lround(asked)), 100, 5000);
        if (!importKeePassXml(xml, pair.keepass.file, pair.keepass.password, milliseconds)) {
            pair.keepassMissing = "keepassxc-cli import failed";
            break;
        }
        pair.keepassRounds = keePassKdfRounds(pair.keepass.file, pair.keepass.password);
        pair.keepassDerivationMs = keepassDerivationMilliseconds(pair.keepassRounds);
        if (pair.keepassDerivationMs <= 0 ||
            std::abs(pair.keepassDerivationMs - pair.kestrinDerivationMs) <= 0.15 * pair.kestrinDerivationMs)
            break;
        asked *= pair.kestrinDerivationMs / pair.keepassDerivationMs;
    }
    std::remove(xml.c_str());
    if (pair.keepassMissing.empty() && kdbxMajorVersion(pair.keepass.file) != 4)
        pair.keepassMissing = "keepassxc-cli did not write a KDBX 4 database";
    if (pair.keepassMissing.empty() && pair.keepassDerivationMs <= 0)
        pair.keepassMissing = "cannot read or time KeePassXC's key derivation";
}

Pair& pairOf(int cards)
{
    Pair& pair = g_pairs[cards];
    if (pair.wallet)
        return pair;
    pair.wallet = std::make_unique<BenchWallet>(QString("open-%1.wlt").arg(cards), kCategories, cards / kCategories);
    if (pair.wallet->path.isEmpty())
        return pair;
    pair.kestrin = {
        {KESTRIN_WALLET_LIST}, pair.wallet->path.toStdString(), QString::fromWCharArray(kBenchPassword).toStdString()};
    pair.kestrinDerivationMs = kestrinDerivationMilliseconds(pair.wallet->passwordKeyIterations);
    makeKeePassSide(pair, cards);
    return pair;
}

void measure(benchmark::State& state, const Side& side, Listing& listing, int cards, double derivationMs)
{
    for (auto _ : state) {
        const ChildRun run = side.list();
        if (run.exitCode != 0 || run.entryLines != cards) {
            state.SkipWithError(("the listing failed (exit " + std::to_string(run.exitCode) + ", " +
                                 std::to_string(run.entryLines) + " entries)")
                                    .c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        listing.milliseconds.push_back(run.seconds * 1000);
        listing.processorMilliseconds.push_back(run.processorSeconds * 1000);
        listing.peakMiB = std::max(listing.peakMiB, run.peakMiB);
        listing.listed = run.entryLines;
    }
    state.counters["cpu_ms"] = median(listing.processorMilliseconds);
    state.counters["peak_MiB"] = listing.peakMiB;
    state.counters["listed"] = double(listing.listed);
    state.counters["derivation_ms"] = derivationMs;
}

void KestrinList(benchmark::State& state)
{
    const int cards = int(state.range(0));
    Pair& pair = pairOf(cards);
    if (pair.wallet->path.isEmpty()) {
        state.SkipWithError("cannot build the wallet");
        return;
    }
    measure(state, pair.kestrin, pair.kestrinListing, cards, pair.kestrinDerivationMs);
}

void KeePassXcList(benchmark::State& state)
{
    const int cards = int(state.range(0));
    Pair& pair = pairOf(cards);
    if (!pair.keepassMissing.empty() || pair.wallet->path.isEmpty()) {
        state.SkipWithError(pair.keepassMissing.empty() ? "cannot build the wallet" : pair.keepassMissing.c_str());
        return;
    }
    measure(state, pair.keepass, pair.keepassListing, cards, pair.keepassDerivationMs);
}

void printListing(const char* who, const Listing& listing)
{
    std::printf("  %-9s listed %6ld in %6.0f ms (processor %5.0f ms), peak %6.1f MiB\n", who, listing.listed,
                median(listing.milliseconds), median(listing.processorMilliseconds), listing.peakMiB);
}

void printComparison(int cards, const Pair& pair)
{
    std::printf("\n%d cards, whole processes (medians):\n", cards);
    std::printf("  key derivation: Kestrin PBKDF2-HMAC-SHA1 %u iterations, %.0f ms", pair.wallet->passwordKeyIterations,
                pair.kestrinDerivationMs);
    if (pair.keepassMissing.empty())
        std::printf("; KeePassXC AES-KDF %llu rounds, %.0f ms", pair.keepassRounds, pair.keepassDerivationMs);
    std::printf(" (processor time, measured here)\n");
    printListing("Kestrin", pair.kestrinListing);
    if (!pair.keepassMissing.empty()) {
        std::printf("  no comparison: %s\n", pair.keepassMissing.c_str());
        return;
    }
    printListing("KeePassXC", pair.keepassListing);
    const double ours = median(pair.kestrinListing.milliseconds);
    const double theirs = median(pair.keepassListing.milliseconds);
    if (ours <= 0 || theirs <= 0)
        return;
    std::printf("  Kestrin / KeePassXC = %.2fx wall, %.2fx processor", ours / theirs,
                median(pair.kestrinListing.processorMilliseconds) / median(pair.keepassListing.processorMilliseconds));
    if (cards == 10000 || cards == 40000)
        std::printf(" (goal <= %.2fx)", cards == 10000 ? 0.3 : 0.25);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    for (auto* side : {benchmark::RegisterBenchmark("KestrinList", KestrinList),
                       benchmark::RegisterBenchmark("KeePassXcList", KeePassXcList)})
        side->Arg(1000)->Arg(10000)->Arg(40000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [cards, pair] : g_pairs)
        if (pair.wallet && !pair.wallet->path.isEmpty() && !pair.kestrinListing.milliseconds.empty())
            printComparison(cards, pair);
    for (auto& [cards, pair] : g_pairs)
        if (!pair.keepass.file.empty())
            std::remove(pair.keepass.file.c_str());
    g_pairs.clear();
    benchmark::Shutdown();
    return 0;
}
