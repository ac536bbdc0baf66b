// Unlocking a format-13 wallet (PBKDF2-HMAC-SHA1 at the count a new wallet's password key gets
// here) beside one OpenSSL PBKDF2 of the same count measured in the same run, a password change of a format-12 wallet of 5,000 cards
// with 20 MiB of embedded files, committed to disk, and the upgrade of a format-11 wallet of
// 5,000 cards with embedded files to format 13. Ends with the unlock's time as a multiple of
// OpenSSL's, the password change and the upgrade in seconds.
//
// The wallets go into $KESTRIN_BENCH_DIR, else a new folder under the current one (a RAM-backed
// folder would make the flushes of the commit free).
#include "MedianTimeReporter.h"

#include "base/ByteBuffer.h"
#include "base/PlatformFactory.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/WalletUpgrader.h"
#include "walletdb/versions/WalletDbCommon.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kCards = 5000;
constexpr uint32_t kFileBytes = 1024 * 1024;
// Format 12 numbers its blocks in 16 bits: 16 MiB in all, and a change rewrites every embedded
// file beside the committed one. Format 13 holds the full 20 MiB.
constexpr uint32_t kFilesFormat12 = 6;
constexpr uint32_t kFilesFormat13 = 20;
// Format 11 holds no more than format 12: 16 MiB with the card table.
constexpr uint32_t kFilesFormat11 = 14;
constexpr uint64_t kCategory = 1;

std::string g_folder;

std::wstring benchPath(const char* name)
{
    const std::string path = g_folder + "/" + name;
    std::remove(path.c_str());
    return std::wstring(path.begin(), path.end());
}

std::unique_ptr<DBWallet::WalletDbCommon> createWallet(const std::wstring& path, uint32_t version)
{
    bool created = false;
    uint32_t code = 0;
    cpplib::PlatformFactory* platform = GetPlatform();
    return DBWallet::createOrOpenWallet(platform, platform->getFileSystem()->makeFile(path.c_str()), created, code, 0,
                                        0, version, 0);
}

uint32_t inTransaction(DBWallet::WalletDatabase& db, const auto& work)
{
    if (uint32_t code = db.beginTransaction(true))
        return code;
    return db.endTransaction(work());
}

// The iterations the new wallet's password key got: OpenSSL's PBKDF2 runs the same count.
uint32_t g_unlockIterations = 0;

void unlockFormat13(benchmark::State& state)
{
    const std::wstring path = benchPath("unlock.wlt");
    auto db = createWallet(path, 13);
    uint32_t keyType = 0;
    ByteBuffer salt, iv, verifier;
    if (!db || db->setPassword(L"correct horse battery staple") ||
        db->exportKeyRecords(keyType, g_unlockIterations, salt, iv, verifier)) {
        state.SkipWithError("cannot make the wallet");
        return;
    }
    for (auto _ : state) {
        if (db->lock() || db->providePassword(L"correct horse battery staple")) {
            state.SkipWithError("unlock failed");
            break;
        }
    }
    db.reset();
    std::remove(std::string(path.begin(), path.end()).c_str());
}

void opensslPbkdf2(benchmark::State& state)
{
    const uint8_t password[32] = {1, 2, 3};
    const uint8_t salt[32] = {4, 5, 6};
    uint8_t key[32];
    if (g_unlockIterations == 0) {
        state.SkipWithError("no wallet gave the count");
        return;
    }
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), 32, salt, 32, int(g_unlockIterations), EVP_sha1(),
                          32, key);
        benchmark::DoNotOptimize(key);
    }
}

// A wallet of 5,000 cards, the first `files` of which carry a 1 MiB attachment each. The password
// is set first, so the files are written once, under it.
std::unique_ptr<DBWallet::WalletDbCommon> bigWallet(const std::wstring& path, uint32_t version, uint32_t files)
{
    auto db = createWallet(path, version);
    uint32_t code = db ? 0 : 1;
    if (!code)
        code = db->setPassword(L"the first password");
    if (!code)
        code = inTransaction(*db, [&]() -> uint32_t {
            auto* category = new DBWallet::Category;
            category->setName(L"Cards");
            category->setId(kCategory);
            if (uint32_t result = db->appendCategory(category))
                return result;
            std::vector<uint8_t> file(kFileBytes);
            for (uint32_t n = 0; n < kCards; ++n) {
                DBWallet::DDCardRec card;
                const std::wstring name = L"Card " + std::to_wstring(n);
                if (uint32_t result = card.CreateCard(name.c_str(), kCategory, 0, ~uint64_t(0)))
                    return result;
                if (uint32_t result =
                        card.SetCharField(0x8016, (L"user" + std::to_wstring(n) + L"@example.com").c_str()))
                    return result;
                if (uint32_t result = card.SetCharField(DBWallet::DDCardRec::NOTES,
                                                        L"Account notes that take up a line or two of text."))
                    return result;
                if (n < files) {
                    for (uint32_t i = 0; i < kFileBytes; ++i)
                        file[i] = uint8_t(i * 31 + n * 7 + (i >> 11));
                    if (uint32_t result = card.EmbedFileData(*db, DBWallet::DDCardRec::SLOT_ATTACHMENT, file.data(),
                                                             kFileBytes, L"statement.pdf", true))
                        return result;
                }
                if (uint32_t result = db->addCard(card, true))
                    return result;
            }
            return 0;
        });
    return code ? nullptr : std::move(db);
}

// Every change re-encrypts every card and every embedded file under a key made from the password.
void changePasswordFormat12(benchmark::State& state)
{
    const std::wstring path = benchPath("change12.wlt");
    auto db = bigWallet(path, 12, kFilesFormat12);
    if (!db) {
        state.SkipWithError("cannot make the wallet");
        return;
    }
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        if (db->setPassword(odd ? L"first new password" : L"second new password")) {
            state.SkipWithError("password change failed");
            break;
        }
    }
    db.reset();
    std::remove(std::string(path.begin(), path.end()).c_str());
}

// A change into or out of no-password mode makes a new data key: every card and embedded file is
// re-encrypted, and the key records rewritten.
void newDataKeyFormat13(benchmark::State& state)
{
    const std::wstring path = benchPath("change13.wlt");
    auto db = bigWallet(path, 13, kFilesFormat13);
    if (!db) {
        state.SkipWithError("cannot make the wallet");
        return;
    }
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        if (odd ? db->setNoPassword() : db->setPassword(L"a password again")) {
            state.SkipWithError("password change failed");
            break;
        }
    }
    db.reset();
    std::remove(std::string(path.begin(), path.end()).c_str());
}

// Each upgrade starts from a fresh copy of the same format-11 wallet; the copy is not timed.
void upgradeFormat11(benchmark::State& state)
{
    const std::wstring original = benchPath("upgrade11-original.wlt");
    if (!bigWallet(original, 11, kFilesFormat11)) {
        state.SkipWithError("cannot make the wallet");
        return;
    }
    const std::wstring work = benchPath("upgrade11.wlt");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(std::filesystem::path(original), std::filesystem::path(work),
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        DBWallet::WalletUpgrader upgrader(nullptr, 13);
        DBWallet::WalletUpgrader::CardNameList failed;
        uint32_t code = upgrader.open(work.c_str(), nullptr);
        if (code == 0)
            code = upgrader.providePassword(L"the first password");
        if (code == 0)
            code = upgrader.upgrade(&failed);
        if (code != 0 || !failed.empty()) {
            state.SkipWithError("upgrade failed");
            break;
        }
    }
    std::filesystem::remove(std::filesystem::path(original));
    std::filesystem::remove(std::filesystem::path(work));
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* folder = std::getenv("KESTRIN_BENCH_DIR"); folder && *folder) {
        g_folder = folder;
    } else {
        char made[] = "./bench-wallet-XXXXXX";
        if (!mkdtemp(made)) {
            std::perror("mkdtemp");
            return 1;
        }
        g_folder = made;
    }
    for (auto* b : {benchmark::RegisterBenchmark("Unlock/format13", unlockFormat13),
                    benchmark::RegisterBenchmark("Unlock/opensslPbkdf2", opensslPbkdf2)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    for (auto* b : {benchmark::RegisterBenchmark("ChangePassword/format12", changePasswordFormat12),
                    benchmark::RegisterBenchmark("NewDataKey/format13", newDataKeyFormat13),
                    benchmark::RegisterBenchmark("Upgrade/format11", upgradeFormat11)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double unlock = reporter.times["Unlock/format13"];
    const double openssl = reporter.times["Unlock/opensslPbkdf2"];
    const double change12 = reporter.times["ChangePassword/format12"];
    const double change13 = reporter.times["NewDataKey/format13"];
    const double upgrade11 = reporter.times["Upgrade/format11"];
    if (unlock > 0 && openssl > 0)
        std::printf("\nUnlock of format 13 (%u iterations): %.1f ms, OpenSSL PBKDF2 %.1f ms, unlock / OpenSSL = %.2fx "
                    "(goal <= 1.5x)\n",
                    g_unlockIterations, unlock, openssl, unlock / openssl);
    if (change12 > 0)
        std::printf("Password change of format 12, 5,000 cards and %u MiB embedded: %.2f s (goal <= 3 s)\n",
                    kFilesFormat12, change12 / 1000);
    if (change13 > 0)
        std::printf("New data key of format 13, 5,000 cards and %u MiB embedded: %.2f s (goal <= 3 s)\n",
                    kFilesFormat13, change13 / 1000);
    if (upgrade11 > 0)
        std::printf("Upgrade of format 11 to 13, 5,000 cards and %u MiB embedded: %.2f s (goal <= 5 s)\n",
                    kFilesFormat11, upgrade11 / 1000);
    if (!std::getenv("KESTRIN_BENCH_DIR"))
        rmdir(g_folder.c_str());
    benchmark::Shutdown();
    return 0;
}
