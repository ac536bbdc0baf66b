/*
 * Tests writing, reading and copying of the encrypted wallet payload. writePayload() deflates a
 * wallet, cuts the stream into pieces of up to 1024 bytes and stores each one encrypted in a WBLK
 * section between the WDAT begin and end; readPayload() goes the other way. The helpers check this
 * without the reader: blocksOf() walks the sections, compressedOf() decrypts them with OpenSSL,
 * and inflateAll() restores the wallet. The remaining tests damage payloads or make streams, zlib
 * or the random source fail, and check the code returned.
 */
#include "sync/cloudwallet/CloudWalletPayload.h"
#include "CloudWalletTestSupport.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/DeflateChunk.h"
#include "sync/cloudwallet/SbffReader.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <zlib.h>

using namespace Sync;
using namespace cloudwallettest;

namespace {

const Bytes kKey = hexBytes("8899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF0011223344556677");
ByteBuffer key() { return ByteBuffer(kKey.data(), uint32_t(kKey.size())); }

// Without a code pointer the write must succeed. Tests that expect a failure pass one and judge
// the result themselves.
Bytes writtenPayload(const Bytes& wallet, const ByteBuffer& withKey = key(), int32_t* code = nullptr)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    const int32_t rc = writePayload(withKey, *files.reading(wallet), *writer);
    if (code)
        *code = rc;
    else
        EXPECT_EQ(0, rc);
    return files.written();
}

// The wallet is replaced even when reading fails, and then holds whatever had been written up to
// that point.
int32_t readBack(const Bytes& payload, Bytes& wallet, const ByteBuffer& withKey = key())
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(payload));
    const int32_t rc = readPayload(withKey, *reader, *files.writing());
    wallet = files.written();
    return rc;
}

uint32_t le32(const Bytes& b, size_t at)
{
    // The top byte is widened before its shift, since a promoted int would overflow for values of
    // 0x80 and more.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The blocks of a payload, found by walking the layout by hand.
std::vector<Bytes> blocksOf(const Bytes& payload)
{
    std::vector<Bytes> blocks;
    size_t at = 8; // past "WDAT" begin
    // The walk ends at the first section that is not a WBLK, normally the WDAT end, or when fewer
    // than 8 bytes are left for a section header.
    while (at + 8 <= payload.size() && std::string(payload.begin() + at, payload.begin() + at + 4) == "WBLK") {
        const uint32_t size = le32(payload, at + 4) & 0xFFFFFF;
        blocks.emplace_back(payload.begin() + at + 8, payload.begin() + at + 8 + size);
        // Sections are padded to 4 bytes: a size of 6 skips 2 more, and a size of 8 skips none.
        at += 8 + size + (4 - size % 4) % 4;
    }
    return blocks;
}

// Independent decoding: OpenSSL's AES-256-CBC, the random prefix dropped, zlib's inflate.
Bytes compressedOf(const Bytes& payload)
{
    Bytes compressed;
    for (const Bytes& block : blocksOf(payload)) {
        // Each block is decrypted on its own from a zero IV, so no block depends on the one before
        // it. This works only for payloads written with kKey.
        const Bytes plain = opensslAesCbc(false, kKey.data(), block);
        EXPECT_GE(plain.size(), 16u);
        compressed.insert(compressed.end(), plain.begin() + 16, plain.end());
    }
    return compressed;
}

// A wallet of random bytes whose compressed stream is `compressedSize` bytes long.
Bytes walletCompressingTo(size_t compressedSize)
{
    // Random bytes do not shrink, so the stream comes out slightly longer than the wallet, and the
    // search needs to try only the 40 lengths below the target. The target must be at least 40, or
    // the subtraction wraps around.
    for (size_t n = compressedSize - 40; n < compressedSize; ++n) {
        const Bytes wallet = randomBytes(n, 7);
        if (compressedOf(writtenPayload(wallet)).size() == compressedSize)
            return wallet;
    }
    ADD_FAILURE() << "no wallet compresses to " << compressedSize;
    return {};
}

} // namespace

TEST(CloudWalletPayload, AnEmptyWalletIsOneBlockHoldingZlibsEmptyStream)
{
    const Bytes payload = writtenPayload({});
    const std::vector<Bytes> blocks = blocksOf(payload);
    ASSERT_EQ(1u, blocks.size());
    // The 16 random bytes and zlib's 8 make 24, padded to 32.
    EXPECT_EQ(32u, blocks[0].size());
    EXPECT_EQ(hexBytes("789C030000000001"), compressedOf(payload));
    EXPECT_EQ(8 + 8 + 32 + 8u, payload.size()); // nothing after the "WDAT" end
    // Starts with content so that an empty result shows the reader replaced it.
    Bytes wallet{1, 2, 3};
    EXPECT_EQ(0, readBack(payload, wallet));
    EXPECT_TRUE(wallet.empty());
}

TEST(CloudWalletPayload, RoundTripsThroughTheReaderAndAnIndependentDecoder)
{
    const std::vector<Bytes> wallets = {
        Bytes{0x42}, Bytes(4096, 'w'),  // inflates into whole 1024-byte output buffers
        walletCompressingTo(2048),      // the compressed stream fills its last block exactly
        randomBytes(5 * 1024 * 1024, 1) // larger than any buffer
    };
    for (const Bytes& wallet : wallets) {
        const Bytes payload = writtenPayload(wallet);
        Bytes back;
        EXPECT_EQ(0, readBack(payload, back));
        EXPECT_TRUE(back == wallet) << wallet.size();
        EXPECT_TRUE(inflateAll(compressedOf(payload)) == wallet) << wallet.size();
        for (const Bytes& block : blocksOf(payload))
            EXPECT_LE(block.size(), kMaxBlockSize);
    }
    // A stream of 2048 bytes is two whole pieces. A third block would mean that an empty piece was
    // written after them.
    EXPECT_EQ(2u, blocksOf(writtenPayload(wallets[2])).size());
}

TEST(CloudWalletPayload, SixHundredCompressedBytesAreOneBlockOf624)
{
    const std::vector<Bytes> blocks = blocksOf(writtenPayload(walletCompressingTo(600)));
    ASSERT_EQ(1u, blocks.size());
    // The 16 random bytes and 600 compressed ones make 616, which AES padding takes to the next
    // multiple of 16, 624.
    EXPECT_EQ(624u, blocks[0].size());
}

// The wallet, key and IV are the same both times, so only the random bytes at the start of each
// block can make the outputs differ.
TEST(CloudWalletPayload, TwoWritesOfTheSameWalletDiffer)
{
    const Bytes wallet(3000, 'x');
    EXPECT_NE(writtenPayload(wallet), writtenPayload(wallet));
}

TEST(CloudWalletPayload, AFlippedByteIsADecryptionOrInflateError)
{
    const Bytes wallet = randomBytes(3000, 3);
    const Bytes payload = writtenPayload(wallet);
    // The first ciphertext byte follows two section headers of 8 bytes each, the WDAT begin and
    // the first WBLK.
    const size_t firstBlock = 16, lastBlockByte = firstBlock + blocksOf(payload)[0].size() - 1;
    // In CBC a flipped bit garbles its own 16-byte block and flips the same bit in the next. The
    // first two offsets therefore garble only the dropped random bytes, yet still change the
    // compressed data behind them. The offset 16 before the end hits the padding length. Garbled
    // padding can look valid by chance, and then the damage shows only in inflate, so either code
    // is accepted.
    for (size_t at :
         {firstBlock, firstBlock + 5, firstBlock + 16, firstBlock + 40, lastBlockByte - 16, lastBlockByte}) {
        Bytes damaged = payload;
        damaged[at] ^= 0x01;
        Bytes back;
        const int32_t rc = readBack(damaged, back);
        EXPECT_TRUE(rc == kDecryptFailed || rc == kInflateFailed) << at << ": " << rc;
    }
}

TEST(CloudWalletPayload, StructuralErrors)
{
    const Bytes payload = writtenPayload(Bytes(100, 'a'));
    Bytes endsWithContainer = payload;
    const Bytes kwltEnd = hexBytes("4B574C54 00000006");
    std::copy(kwltEnd.begin(), kwltEnd.end(), endsWithContainer.end() - 8);
    Bytes noBlocks = hexBytes("57444154 00000005 57444154 00000006");
    Bytes notPayload = hexBytes("4B574C54 00000005");
    // Removes the 8-byte WDAT end and the last 12 bytes of the block before it.
    Bytes truncated(payload.begin(), payload.end() - 20);
    // The size word reads 0x000800, so the block claims 2048 bytes, more than a full piece ever
    // takes, and none of them follow.
    Bytes oversized = hexBytes("57444154 00000005 57424C4B 00080001");

    const struct {
        const char* name;
        // A reference, so the byte vectors above must outlive the table.
        const Bytes& bytes;
        int32_t expected;
    } cases[] = {
        {"a type-6 KWLT after the last block", endsWithContainer, kUnexpectedSection},
        {"no block", noBlocks, kInflateFailed},
        {"not a payload", notPayload, kUnexpectedSection},
        {"truncated", truncated, kSbffBadHeader},
        {"a block no writer makes", oversized, kDecryptFailed},
    };
    for (const auto& c : cases) {
        Bytes back;
        EXPECT_EQ(c.expected, readBack(c.bytes, back)) << c.name;
    }
}

TEST(CloudWalletPayload, NoKeyIsRefused)
{
    Bytes back;
    EXPECT_EQ(kNoKey, readBack(writtenPayload({1, 2, 3}), back, ByteBuffer()));
    int32_t rc = 0;
    writtenPayload({1, 2, 3}, ByteBuffer(), &rc);
    EXPECT_EQ(kNoKey, rc);
}

// No key is passed, so the blocks must travel as ciphertext. Decrypting and encrypting again would
// bring new random bytes and a different payload.
TEST(CloudWalletPayload, CopyIsByteForByteWithoutAKey)
{
    const Bytes payload = writtenPayload(randomBytes(5000, 9));
    MemoryFiles files;
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(payload));
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    ASSERT_EQ(0, copyPayload(*reader, *writer));
    EXPECT_EQ(payload, files.written());
}

TEST(CloudWalletPayload, AFailedWriteIsReported)
{
    const Bytes wallet = randomBytes(300 * 1024, 4); // blocks go out in batches: several of them
    // A run without faults counts the writes, and the loop then fails each of them in turn. The
    // count holds for later runs because the random bytes change the content of the blocks but not
    // their sizes.
    int writes = 0;
    {
        MemoryFiles files;
        cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
        ASSERT_EQ(writePayload(key(), *files.reading(wallet), *writer), 0);
        writes = files.writeFaults().writes;
    }
    // Whichever write fails.
    ASSERT_GT(writes, 5);
    for (int failAt = 1; failAt <= writes; ++failAt) {
        MemoryFiles files;
        cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
        // The faults belong to the file that writing() made last, so they are set after it. New
        // files in each round start the count of writes again.
        files.writeFaults().write = kestrintesting::FaultPlan::Write::FailThenDead;
        files.writeFaults().writeAt = failAt;
        EXPECT_LT(writePayload(key(), *files.reading(wallet), *writer), 0) << failAt;
    }
}

TEST(CloudWalletPayload, WalletsAroundTheDeflateChunkRoundTripInFullBlocks)
{
    // One byte below, at and above the chunk size, and then several chunks with a partial last
    // one, where the joins between chunks could leave short pieces.
    for (const Bytes& wallet : {randomBytes(kDeflateChunk - 1, 20), randomBytes(kDeflateChunk, 21),
                                randomBytes(kDeflateChunk + 1, 22), wordText(3 * kDeflateChunk + 100, 23)}) {
        const Bytes payload = writtenPayload(wallet);
        Bytes back;
        EXPECT_EQ(0, readBack(payload, back));
        EXPECT_TRUE(back == wallet) << wallet.size();
        EXPECT_TRUE(inflateAll(compressedOf(payload)) == wallet) << wallet.size();
        // Every piece but the last is a whole 1024 bytes, wherever the chunks joined.
        const std::vector<Bytes> blocks = blocksOf(payload);
        // Written as n + 1 so that an empty list does not wrap around. A full block is 16 + 1024
        // bytes, padded from 1040 to 1056.
        for (size_t n = 0; n + 1 < blocks.size(); ++n)
            EXPECT_EQ(kMaxBlockSize, blocks[n].size()) << wallet.size() << ", block " << n;
    }
}

TEST(CloudWalletPayload, EveryBlockHasRandomBytesOfItsOwn)
{
    std::set<Bytes> prefixes;
    size_t blocks = 0;
    for (const Bytes& block : blocksOf(writtenPayload(randomBytes(200 * 1024, 24)))) {
        const Bytes plain = opensslAesCbc(false, kKey.data(), block);
        ASSERT_GE(plain.size(), 16u);
        prefixes.emplace(plain.begin(), plain.begin() + 16);
        ++blocks;
    }
    // The stream of 200 KiB of random bytes cuts into about 200 pieces, well above this bound.
    EXPECT_GT(blocks, 150u); // several batches of blocks
    // A set drops duplicates, so equal counts mean that no two blocks share their 16 bytes.
    EXPECT_EQ(blocks, prefixes.size());
}

TEST(CloudWalletPayload, ReadDeflateAndRandomFailuresAreReported)
{
    const Bytes wallet = wordText(600 * 1024, 25);
    // A limit of SIZE_MAX means that the read never fails, so each case breaks one thing only. The
    // -EIO comes from the failing stream's getLastError().
    const struct {
        const char* name;
        size_t readFailsAfter;
        bool zlibFails;
        bool randomFails;
        int32_t expected;
    } cases[] = {
        {"a read fails midway", 300 * 1024, false, false, -EIO},
        {"zlib has no memory", SIZE_MAX, true, false, kDeflateFailed},
        {"no random bytes", SIZE_MAX, false, true, kEncryptFailed},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        cpplib::TCRefPtr<cpplib::FileStream> input = new ReadFailingStream(files.reading(wallet), c.readFailsAfter);
        cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
        // Destroyed at the end of each round, which removes the zlib limit before the next case.
        std::optional<ZlibAllocationLimit> noZlibMemory;
        if (c.zlibFails)
            noZlibMemory.emplace(0);
        if (c.randomFails)
            failRandomBytes();
        EXPECT_EQ(c.expected, writePayload(key(), *input, *writer)) << c.name;
        // The random source belongs to the whole process, so it is restored here. The check above
        // must stay an EXPECT, since an ASSERT would return before this line.
        useSystemRandomBytes();
    }
}
