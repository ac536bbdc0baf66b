// The wallet's own cryptography beside OpenSSL's, on the operations an unlock and a card
// read or write spend their time in. Ends with a table of our time as a multiple of OpenSSL's.
#include "MedianTimeReporter.h"

#include "walletcrypto/AesCbcContext.h"
#include "walletcrypto/CryptoAcceleration.h"
#include "walletcrypto/PasswordKeyCost.h"
#include "walletcrypto/Pbkdf2.h"
#include "walletcrypto/Sha1.h"
#include "walletcrypto/Sha256.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A whole number of 16-byte AES blocks, so padding adds one full block: 65,536 bytes of data
// become 65,552 of ciphertext, hence the `+ 16` on the buffers below.
constexpr size_t kDataSize = 64 * 1024;
// The iterations of an unlock: the count a new wallet's password key gets on this machine (set in
// main, before the benchmarks run).
uint32_t g_unlockIterations = 0;

std::vector<uint8_t> patternBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The cast keeps the low eight bits: seed 1 gives 1, 132, then 263 - 256 = 7. As 131 is odd,
    // every run of 256 bytes holds each value once, and each run of the program gets the same
    // input.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 131 + seed);
    return bytes;
}

// Built before main and only read afterwards, so both libraries work on the same bytes.
const std::vector<uint8_t> kData = patternBytes(kDataSize, 1);
const std::vector<uint8_t> kKey = patternBytes(32, 2);
const std::vector<uint8_t> kSalt = patternBytes(32, 3);
const uint8_t kZeroIv[16] = {};

// Our code runs once on the processor's instructions and once on the portable code.
enum class Path { Instructions, Portable };

// The setting outlasts the benchmark that made it, so each benchmark of our code calls this first,
// before any setup that might depend on it.
void choose(Path path) { CryptoAcceleration::setEnabled(path == Path::Instructions); }

void ourSha1(benchmark::State& state, Path path)
{
    choose(path);
    uint8_t digest[kSha1DigestSize];
    for (auto _ : state) {
        // A digest needs a fresh context each pass, so its setup is part of the time, as it is
        // inside OpenSSL's one-shot EVP_Digest.
        Sha1Context context;
        sha1Init(context);
        sha1Update(context, kData.data(), uint32_t(kData.size()));
        sha1Final(context, digest);
        // Makes the result count as used; otherwise the compiler could drop work whose output
        // nobody reads.
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void ourSha256(benchmark::State& state, Path path)
{
    choose(path);
    uint8_t digest[kSha256DigestSize];
    for (auto _ : state) {
        Sha256Context context;
        sha256Init(context);
        sha256Update(context, kData.data(), kData.size());
        sha256Final(context, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void opensslDigest(benchmark::State& state, const EVP_MD* md)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(kData.data(), kData.size(), digest, &size, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void ourAesEncrypt(benchmark::State& state, Path path)
{
    choose(path);
    AesCbcContext context;
    // The key is set once, outside the timed loop, so the figure is for the data alone; the
    // OpenSSL counterpart does likewise.
    context.setKey(kKey.data());
    std::vector<uint8_t> out(kDataSize + 16);
    for (auto _ : state) {
        aesCbcEncryptPadded(context, kData.data(), out.data(), int64_t(kDataSize), int64_t(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

// Input for both decryption benchmarks, so OpenSSL decrypts what our code encrypted. It runs under
// whichever path was chosen last, before the timed loop starts.
std::vector<uint8_t> cipherText()
{
    AesCbcContext context;
    context.setKey(kKey.data());
    std::vector<uint8_t> cipher(kDataSize + 16);
    aesCbcEncryptPadded(context, kData.data(), cipher.data(), int64_t(kDataSize), int64_t(cipher.size()));
    return cipher;
}

void ourAesDecrypt(benchmark::State& state, Path path)
{
    choose(path);
    AesCbcContext context;
    context.setKey(kKey.data());
    const std::vector<uint8_t> cipher = cipherText();
    std::vector<uint8_t> out(cipher.size());
    int64_t length = 0;
    for (auto _ : state) {
        aesCbcDecrypt(context, cipher.data(), out.data(), int64_t(cipher.size()), &length);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the 65,536 bytes of plaintext, not the 65,552 read, so that throughput compares
    // directly with encryption.
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void opensslAesEncrypt(benchmark::State& state)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey.data(), kZeroIv);
    std::vector<uint8_t> out(kDataSize + 16);
    for (auto _ : state) {
        int produced = 0, last = 0;
        // Null cipher and key keep those set above; only the IV is given again. That restarts the
        // chain for a new message without repeating the key setup.
        EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, kZeroIv);
        EVP_EncryptUpdate(context, out.data(), &produced, kData.data(), int(kDataSize));
        // Update has already written all 65,536 bytes, the data being whole blocks; this adds the
        // 16 bytes of padding behind them and fills `out` exactly.
        EVP_EncryptFinal_ex(context, out.data() + produced, &last);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void opensslAesDecrypt(benchmark::State& state)
{
    const std::vector<uint8_t> cipher = cipherText();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey.data(), kZeroIv);
    std::vector<uint8_t> out(cipher.size());
    for (auto _ : state) {
        int produced = 0, last = 0;
        EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, kZeroIv);
        EVP_DecryptUpdate(context, out.data(), &produced, cipher.data(), int(cipher.size()));
        // With padding on, Update holds back the last block: of 65,552 bytes in, it writes 65,536.
        // The padding in that block is checked and removed here.
        EVP_DecryptFinal_ex(context, out.data() + produced, &last);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations() * kDataSize));
}

void ourPbkdf2(benchmark::State& state, Path path)
{
    choose(path);
    uint8_t key[32];
    for (auto _ : state) {
        // SHA-1 yields 20 bytes, so a 32-byte key takes two PBKDF2 blocks (20 + 12), each running
        // the full iteration count. An unlock thus costs twice the iterations its count suggests.
        pbkdf2HmacSha1(kKey.data(), 32, kSalt.data(), 32, key, sizeof key, g_unlockIterations);
        benchmark::DoNotOptimize(key);
    }
}

void opensslPbkdf2(benchmark::State& state)
{
    uint8_t key[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(kKey.data()), 32, kSalt.data(), 32,
                               int(g_unlockIterations), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}

// One row of the final table. The name is also the stem of the three benchmark names, by which the
// results are found again.
struct Operation {
    std::string name;
    void (*ours)(benchmark::State&, Path);
    std::function<void(benchmark::State&)> openssl;
};

} // namespace

int main(int argc, char** argv)
{
    // What the code that makes a new wallet asks for (KESTRIN_PASSWORD_KEY_MS applies as there).
    g_unlockIterations = passwordKeyIterations();
    const Operation operations[] = {
        {"SHA-1 64KiB", ourSha1, [](benchmark::State& s) { opensslDigest(s, EVP_sha1()); }},
        {"SHA-256 64KiB", ourSha256, [](benchmark::State& s) { opensslDigest(s, EVP_sha256()); }},
        {"AES-256-CBC encrypt 64KiB", ourAesEncrypt, opensslAesEncrypt},
        {"AES-256-CBC decrypt 64KiB", ourAesDecrypt, opensslAesDecrypt},
        {"PBKDF2-HMAC-SHA1 unlock", ourPbkdf2, opensslPbkdf2},
    };
    // Repetitions and medians keep a busy machine's noise out of the ratios.
    auto settle = [](benchmark::internal::Benchmark* b) {
        // Of the five repetitions only the aggregates are reported, the median among them.
        b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
    };
    for (const Operation& op : operations) {
        const std::string& name = op.name;
        settle(benchmark::RegisterBenchmark((name + "/ours").c_str(), op.ours, Path::Instructions));
        settle(benchmark::RegisterBenchmark((name + "/openssl").c_str(), op.openssl));
        settle(benchmark::RegisterBenchmark((name + "/ours-portable").c_str(), op.ours, Path::Portable));
    }
    // Removes the flags the library knows from argv, so whatever is left is unrecognized and ends
    // the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The portable benchmarks leave the processor's instructions switched off; this turns them
    // back on.
    CryptoAcceleration::setEnabled(true);

    std::printf("\nOur time as a multiple of OpenSSL's (AES instructions: %s, SHA instructions: %s)\n",
                CryptoAcceleration::processorHasAes() ? "yes" : "no",
                CryptoAcceleration::processorHasSha() ? "yes" : "no");
    std::printf("(PBKDF2 of an unlock: %u iterations, the count of a new wallet's password key here)\n",
                g_unlockIterations);
    std::printf("%-28s %12s %12s\n", "operation", "ours", "portable");
    for (const Operation& op : operations) {
        const std::string& name = op.name;
        const auto openssl = reporter.times.find(name + "/openssl");
        // A command-line filter can leave out the OpenSSL run; without its time, or with a zero
        // one, there is nothing to divide by and the row is dropped.
        if (openssl == reporter.times.end() || openssl->second <= 0)
            continue;
        auto ratio = [&](const char* which) {
            const auto ours = reporter.times.find(name + which);
            // 300 µs against OpenSSL's 200 µs gives 1.50, so above 1 means slower than OpenSSL.
            // 0.00 marks a variant with no recorded time.
            return ours == reporter.times.end() ? 0.0 : ours->second / openssl->second;
        };
        // Eleven columns and the "x" make up the twelve of the heading.
        std::printf("%-28s %11.2fx %11.2fx\n", name.c_str(), ratio("/ours"), ratio("/ours-portable"));
    }
    benchmark::Shutdown();
    return 0;
}
