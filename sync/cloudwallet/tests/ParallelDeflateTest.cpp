/*
 * Drives deflateInParallel with inputs held in memory and with 1, 2 and 7 workers. The streams it
 * sends to its sink must inflate to the input, match zlib's own output for an input of up to one
 * chunk, and stay close to zlib's size for longer ones. A failure of the read, of zlib or of the
 * sink must come back as the return code. One helper gives that code and gathers the sink's bytes;
 * a second one builds on it for runs that are expected to succeed.
 */
#include "sync/cloudwallet/ParallelDeflate.h"
#include "CloudWalletTestSupport.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/DeflateChunk.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace Sync;
using namespace cloudwallettest;

namespace {

// Seven is more workers than an input of up to six chunks can keep busy, so the cases below also
// cover idle workers.
constexpr unsigned kWorkerCounts[] = {1, 2, 7};

int32_t deflated(const cpplib::TCRefPtr<cpplib::FileStream>& input, unsigned workers, Bytes& stream)
{
    // Cleared first, so that after a failure the stream holds just what this call sent out.
    stream.clear();
    return deflateInParallel(
        *input,
        [&](const uint8_t* data, size_t length) {
            stream.insert(stream.end(), data, data + length);
            return 0;
        },
        workers);
}

Bytes deflated(const Bytes& input, unsigned workers)
{
    MemoryFiles files;
    Bytes stream;
    EXPECT_EQ(0, deflated(files.reading(input), workers, stream));
    return stream;
}

// What zlib writes for the whole input in one deflate at the default level.
Bytes zlibCompress(const Bytes& input)
{
    // compressBound gives the largest size the output can have; compress2 then sets length to the
    // real size, to which the buffer is cut.
    uLongf length = compressBound(uLong(input.size()));
    Bytes out(length);
    EXPECT_EQ(Z_OK, compress2(out.data(), &length, input.data(), uLong(input.size()), Z_DEFAULT_COMPRESSION));
    out.resize(length);
    return out;
}

} // namespace

TEST(ParallelDeflate, PlainInflateGivesEveryInputBack)
{
    // The sizes lie on and just past chunk borders; the last one, 33 chunks and 5 bytes, makes 34
    // chunks.
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"text shorter than a chunk", wordText(5000, 1)},
        {"exactly one chunk", randomBytes(kDeflateChunk, 2)},
        {"a chunk and one byte", randomBytes(kDeflateChunk + 1, 3)},
        {"exactly three chunks of text", wordText(3 * kDeflateChunk, 4)},
        {"five chunks of text and some", wordText(5 * kDeflateChunk + 777, 5)},
        {"more chunks of random bytes than are held at once", randomBytes(33 * kDeflateChunk + 5, 6)},
    };
    for (const auto& c : cases)
        for (unsigned workers : kWorkerCounts) {
            const Bytes stream = deflated(c.input, workers);
            // Fatal, because the next two lines read stream[0] and stream[1].
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(0x78, stream[0]) << c.name;
            EXPECT_EQ(0x9C, stream[1]) << c.name; // the default level's header
            EXPECT_TRUE(inflateAll(stream) == c.input) << c.name << ", " << workers << " workers";
        }
}

TEST(ParallelDeflate, AnInputOfOneChunkIsWhatZlibWritesAtTheDefaultLevel)
{
    for (const Bytes& input : {Bytes{}, wordText(70000, 7), randomBytes(kDeflateChunk, 8)})
        EXPECT_EQ(zlibCompress(input), deflated(input, 4)) << input.size();
    // An empty input still gives a whole stream: two header bytes, an empty last block (0300) and
    // the Adler-32 of no bytes, which is 1.
    EXPECT_EQ(hexBytes("789C030000000001"), deflated({}, 4));
}

TEST(ParallelDeflate, EachChunkReachesBackIntoTheOneBeforeIt)
{
    // 20 KiB of noise, over and over: a chunk that could not see the bytes before it would have
    // to spell the noise out again.
    const Bytes noise = randomBytes(20 * 1024, 9);
    // 20 KiB is less than deflate's 32 KiB window, so each copy of the noise can be written as
    // references to the copy before it.
    Bytes repeated;
    while (repeated.size() < 6 * kDeflateChunk)
        repeated.insert(repeated.end(), noise.begin(), noise.end());
    const Bytes text = wordText(6 * kDeflateChunk, 10);
    for (const Bytes& input : {repeated, text}) {
        const size_t whole = zlibCompress(input).size();
        const Bytes stream = deflated(input, 3);
        // One percent and 96 bytes are allowed on top of zlib's size for cutting the input into
        // chunks.
        EXPECT_LE(stream.size(), whole + whole / 100 + 6 * 16) << input.size();
        EXPECT_TRUE(inflateAll(stream) == input);
    }
}

TEST(ParallelDeflate, AReadFailureIsThePlatformErrorWhereverItComes)
{
    const Bytes input = wordText(9 * kDeflateChunk + 100, 11);
    // The read fails at once, halfway through the first chunk, right at the first border, and 3
    // bytes into the eighth chunk.
    for (size_t failAfter :
         {size_t(0), size_t(kDeflateChunk / 2), size_t(kDeflateChunk), 7 * size_t(kDeflateChunk) + 3})
        for (unsigned workers : kWorkerCounts) {
            MemoryFiles files;
            Bytes stream;
            EXPECT_EQ(-EIO, deflated(new ReadFailingStream(files.reading(input), failAfter), workers, stream))
                << failAfter << ", " << workers << " workers";
        }
}

TEST(ParallelDeflate, AZlibFailureIsDeflateFailed)
{
    const Bytes input = randomBytes(20 * kDeflateChunk, 12);
    // None at all, or enough for the first chunks only: a later chunk fails while earlier ones
    // have gone out.
    for (int allowed : {0, 12})
        for (unsigned workers : kWorkerCounts) {
            // Declared inside the loop, so the limit is gone again when the last line of the test
            // compresses the same input with success.
            ZlibAllocationLimit failing(allowed);
            MemoryFiles files;
            Bytes stream;
            EXPECT_EQ(kDeflateFailed, deflated(files.reading(input), workers, stream))
                << allowed << ", " << workers << " workers";
            // More than two bytes means that compressed data followed the header; how far the
            // output gets is checked for a single worker alone.
            if (workers == 1 && allowed > 0) {
                EXPECT_GT(stream.size(), 2u) << "the chunks before the failing one went out";
            }
        }
    EXPECT_TRUE(inflateAll(deflated(input, 2)) == input);
}

TEST(ParallelDeflate, TheSinksFailureEndsItAndNothingFollows)
{
    const Bytes input = wordText(12 * kDeflateChunk, 13);
    for (unsigned workers : kWorkerCounts) {
        MemoryFiles files;
        int calls = 0;
        // The sink accepts two calls and refuses the third. It would accept a fourth, so the count
        // of 3 is what shows that none came.
        const int32_t rc = deflateInParallel(
            *files.reading(input), [&](const uint8_t*, size_t) { return ++calls == 3 ? kSbffBadWrite : 0; }, workers);
        EXPECT_EQ(kSbffBadWrite, rc);
        EXPECT_EQ(3, calls);
    }
}
