// Storing a 20 MiB format-13 wallet into a cloud wallet container and extracting it again, with
// the container already unlocked, on a real file system ($KESTRIN_BENCH_DIR, else a folder under
// the current one); the store reports how many threads its deflate may use. Beside them: the
// container key derivation at 500000 rounds and OpenSSL's PBKDF2 over the same bytes.
#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "base/posix/PosixPlatform.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/cloudwallet/ParallelDeflate.h"
#include "walletcrypto/Pbkdf2.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kPictures = 40;
constexpr uint32_t kPictureSize = 512 * 1024; // 40 of them: 20 MiB

cpplib::TCRefPtr<cpplib::File> fileAt(const QString& path)
{
    return GetPlatform()->getFileSystem()->makeFile(wideCString(path).c_str());
}

// A format-13 wallet of cards with embedded pictures of random bytes, and a container stored from
// it once (so the benchmarks run unlocked).
class CloudBench {
public:
    // The building steps share one result code: the first non-zero value turns every later step
    // off, ends the picture loop and leaves cloud null, which both wallet benchmarks check before
    // they run.
    CloudBench()
    {
        platformlibposix::initPosixPlatform();
        const char* chosen = std::getenv("KESTRIN_BENCH_DIR");
        // An unset or empty variable selects the scratch folder. Its member initializer has run
        // before this body, so its path is ready here.
        const QString folder = chosen && *chosen ? QString::fromLocal8Bit(chosen) : m_scratch.path();
        wallet = QDir(folder).filePath("cloud-bench.wlt");
        container = QDir(folder).filePath("cloud-bench.cwlt");
        extracted = QDir(folder).filePath("cloud-bench-extracted.wlt");
        // Files left by an interrupted run in a chosen folder would otherwise be opened again
        // instead of starting from nothing.
        for (const QString& path : {wallet, container, extracted})
            QFile::remove(path);
        DBWallet::Wallet db(13);
        bool created = false;
        uint32_t code = db.openFile(wideCString(wallet).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0);
        if (!code)
            code = db.setPassword(L"bench password");
        if (!code)
            code = db.commit();
        if (!code)
            code = db.loadCategories();
        auto* category = new DBWallet::Category;
        category->setName(L"Pictures");
        category->setId(DBWallet::newUniqueId());
        const uint64_t categoryId = category->getId();
        if (!code)
            code = db.appendCategory(category);
        // The fixed seed gives the same picture bytes in every run, so timings stay comparable.
        // Random bytes hardly compress, which keeps the container close to the wallet's own size.
        std::mt19937 random(5);
        std::vector<uint8_t> picture(kPictureSize);
        for (int n = 0; !code && n < kPictures; ++n) {
            for (auto& b : picture)
                b = uint8_t(random());
            DBWallet::DDCardRec card;
            code = card.CreateCard(L"Picture card", categoryId, 0, ~uint64_t(0));
            if (!code)
                code = card.EmbedFileData(db, 0, picture.data(), kPictureSize, L"picture.jpg", true);
            if (!code)
                code = db.addCard(card, true);
            if (!code)
                code = db.commit();
        }
        // The wallet is closed before packWallet reads the same path through a File of its own.
        db.close();
        if (code) {
            std::fprintf(stderr, "cannot build the benchmark wallet: %u\n", code);
            return;
        }
        cloud = new Sync::CloudWalletContainer(fileAt(container));
        if (cloud->packWallet(fileAt(wallet)) != 0)
            cloud = nullptr;
    }
    // This body runs before the members are destroyed, so the files go first and the scratch
    // folder after them. In a folder chosen by the variable, only these three files are removed.
    ~CloudBench()
    {
        for (const QString& path : {wallet, container, extracted})
            QFile::remove(path);
    }

    QString wallet, container, extracted;
    cpplib::TCRefPtr<Sync::CloudWalletContainer> cloud;

private:
    QTemporaryDir m_scratch{QDir::current().filePath("bench-cloud-XXXXXX")};
};

CloudBench& bench()
{
    // Built at the first call, so a run filtered to the key derivations makes no wallet. Both
    // callers reach it ahead of their timing loop, which keeps the building out of the measured
    // time.
    static CloudBench instance;
    return instance;
}

void BM_PackWallet(benchmark::State& state)
{
    CloudBench& b = bench();
    if (!b.cloud)
        return state.SkipWithError("no benchmark wallet");
    for (auto _ : state)
        if (b.cloud->packWallet(fileAt(b.wallet)) != 0)
            return state.SkipWithError("packWallet failed");
    // Throughput counts the wallet's bytes, not the container's: five iterations over a wallet of
    // about 20 MiB count as about 100 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(b.wallet).size());
    state.counters["deflate_threads"] = Sync::deflateWorkerCount();
}
BENCHMARK(BM_PackWallet)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExtractWallet(benchmark::State& state)
{
    CloudBench& b = bench();
    if (!b.cloud)
        return state.SkipWithError("no benchmark wallet");
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t loaded = b.cloud->load(); // extracting consumes the reader
        state.ResumeTiming();
        // A failed load skips the extraction through the short circuit and ends the benchmark with
        // the same error.
        if (loaded != 0 || b.cloud->extractWallet(fileAt(b.extracted)) != 0)
            return state.SkipWithError("extractWallet failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(b.wallet).size());
}
BENCHMARK(BM_ExtractWallet)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bytes not listed are zero, and sizeof passes them too: 48 password and 32 salt bytes go to
// both derivations, so their times compare like with like.
const uint8_t kPasswordBytes[48] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kSalt[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1};

// SHA-1 yields 20 bytes a block, so a 32-byte key takes two blocks, each with its own 500000
// rounds: 1,000,000 rounds per iteration. A key of 20 bytes or less would take half the time.
void BM_KeyDerivation500000(benchmark::State& state)
{
    uint8_t key[32];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pbkdf2HmacSha1(kPasswordBytes, sizeof kPasswordBytes, kSalt, sizeof kSalt, key, 32, 500000));
}
BENCHMARK(BM_KeyDerivation500000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rounds and key length must stay equal to those of the benchmark above, or the two times no
// longer compare. OpenSSL takes the rounds before the key length, the other function after it.
void BM_OpenSslPbkdf2_500000(benchmark::State& state)
{
    uint8_t key[32];
    for (auto _ : state)
        benchmark::DoNotOptimize(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(kPasswordBytes),
                                                        sizeof kPasswordBytes, kSalt, sizeof kSalt, 500000, 32, key));
}
BENCHMARK(BM_OpenSslPbkdf2_500000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
