/*
 * Pins down the section format that sbffReader and sbffWriter share, by comparing both with bytes
 * laid out by hand. A section is a four-byte tag, a little-endian word with the size in its low 24
 * bits and the type in its high 8, and a payload padded to a multiple of four. A reader takes a
 * header, then must use up or skip the payload before the next header. A writer either begins,
 * fills and finishes a section or does it all in one put call. Tables of small actions check the
 * code returned for each misuse or damaged input.
 */
#include "CloudWalletTestSupport.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/SbffReader.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Sync;
using namespace cloudwallettest;

namespace {

// A group holding a 5-byte bytes section (3 pad bytes), an 8-byte one (no pad), a u32, a u64 and
// a text, laid out by hand.
const Bytes kGroupFixture = hexBytes("47525550 00000005"                   // GRUP begin
                                     "42595435 05000001 0102030405 000000" // BYT5
                                     "42595438 08000001 1112131415161718"  // BYT8
                                     "4E553332 04000002 78563412"          // NU32
                                     "4E553634 08000003 8877665544332211"  // NU64
                                     "54455854 06000004 68C3A96C6C6F 0000" // TEXT "héllo"
                                     "47525550 00000006");                 // GRUP end

struct Section {
    SbffTag tag;
    uint32_t type;
    uint32_t size;
};

// Starts from a zeroed Section and records a failed header read without stopping the test, so the
// caller's checks of tag and size go on to fail too.
Section nextSection(sbffReader& reader)
{
    Section s{};
    EXPECT_EQ(0, reader.readHeader(s.tag, s.type, s.size));
    return s;
}

} // namespace

TEST(SbffFormat, ReadsAHandWrittenGroupFieldByField)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(kGroupFixture));

    // The word 00000005 reads as size 0 and type 5. A group begin has no payload, so the next
    // header can be read straight away.
    Section s = nextSection(*reader);
    EXPECT_EQ(sbffTag("GRUP"), s.tag);
    EXPECT_EQ(5u, s.type);
    EXPECT_EQ(0u, s.size);

    s = nextSection(*reader);
    EXPECT_EQ(sbffTag("BYT5"), s.tag);
    uint8_t five[5];
    ASSERT_EQ(0, reader->readBytes(five, s.size));
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5}), Bytes(five, five + 5));
    EXPECT_FALSE(reader->sectionOpen()); // the padding was read past

    // Eight bytes are already a multiple of four, so this section has no padding and the next tag
    // follows its last byte.
    s = nextSection(*reader);
    EXPECT_EQ(8u, s.size);
    uint8_t eight[8];
    ASSERT_EQ(0, reader->readBytes(eight, s.size));
    EXPECT_EQ(0x18, eight[7]);

    s = nextSection(*reader);
    // The payload bytes 78 56 34 12 have the lowest byte first and so give 0x12345678.
    uint32_t u32 = 0;
    ASSERT_EQ(0, reader->readU32(u32));
    EXPECT_EQ(0x12345678u, u32);

    s = nextSection(*reader);
    uint64_t u64 = 0;
    ASSERT_EQ(0, reader->readU64(u64));
    EXPECT_EQ(0x1122334455667788ull, u64);

    s = nextSection(*reader);
    // Six UTF-8 bytes become five characters, since C3 A9 is the single character U+00E9; two pad
    // bytes follow.
    std::wstring text;
    ASSERT_EQ(0, reader->readText(text));
    EXPECT_EQ(L"h\u00e9llo", text);

    // A group end has type 6 and no payload, yet skipping it gives 0 and not kSbffNoSectionOpen.
    s = nextSection(*reader);
    EXPECT_EQ(6u, s.type);
    EXPECT_EQ(0, reader->skip());
}

TEST(SbffFormat, WriterReproducesTheFixtureByteForByte)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    const uint8_t five[] = {1, 2, 3, 4, 5};
    const uint8_t eight[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    // The calls follow the order of the fixture. Each put call writes a whole section, so no
    // finishSection is needed between them.
    ASSERT_EQ(0, writer->beginGroup(sbffTag("GRUP")));
    ASSERT_EQ(0, writer->putBytes(sbffTag("BYT5"), five, 5));
    ASSERT_EQ(0, writer->putBytes(sbffTag("BYT8"), eight, 8));
    ASSERT_EQ(0, writer->putU32(sbffTag("NU32"), 0x12345678u));
    ASSERT_EQ(0, writer->putU64(sbffTag("NU64"), 0x1122334455667788ull));
    ASSERT_EQ(0, writer->putText(sbffTag("TEXT"), L"h\u00e9llo"));
    ASSERT_EQ(0, writer->endGroup(sbffTag("GRUP")));
    // Comparing all bytes also checks that the padding is zero and that nothing extra is written.
    EXPECT_EQ(kGroupFixture, files.written());
}

TEST(SbffFormat, AGroupIsEightBytesAndAnEmptyTextAWholeSection)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    ASSERT_EQ(0, writer->beginGroup(sbffTag("KWLT")));
    // Four bytes of tag and four of size and type: a group begin is written as a bare header.
    EXPECT_EQ(8u, files.written().size());
    ASSERT_EQ(0, writer->putText(sbffTag("HINT"), L""));
    ASSERT_EQ(0, writer->putU32(sbffTag("NEXT"), 1)); // the empty text left nothing open
    // The group begin and the empty text take 8 bytes each and the u32 takes 12, which makes 28 in
    // all.
    EXPECT_EQ(hexBytes("4B574C54 00000005 48494E54 00000004 4E455854 04000002 01000000"), files.written());
}

// Each row: the bytes read and what is done with them, and the code expected.
struct ReaderCase {
    const char* name;
    const char* hex;
    // Gets a fresh reader that stands at the first byte of hex, and returns the code of the step
    // under test.
    std::function<int32_t(sbffReader&)> act;
    int32_t expected;
};

TEST(SbffFormat, ReaderCodes)
{
    // Reads one header and drops its fields; the rows built on it check the code alone.
    const auto header = [](sbffReader& r) {
        SbffTag tag;
        uint32_t type, size;
        return r.readHeader(tag, type, size);
    };
    // Reads a header and then runs the given step. If the header itself fails, its code is
    // returned, so a row cannot pass by way of a step that did not run. Both functions are
    // captured by value because the returned one is called after this one has ended.
    const auto headerThen = [header](std::function<int32_t(sbffReader&)> then) {
        return [header, then](sbffReader& r) {
            const int32_t rc = header(r);
            return rc ? rc : then(r);
        };
    };
    // A malformed word, a cut-off input and a header asked for too early all give kSbffBadHeader;
    // a typed read that does not fit the section's type gives kSbffWrongType. The last row is the
    // counterpart: after a group begin a second header may follow at once.
    const std::vector<ReaderCase> cases = {
        {"unread payload before the next header", "41414141 04000002 01000000 42424242 04000002 02000000",
         headerThen(header), kSbffBadHeader},
        {"type 7", "41414141 00000007", header, kSbffBadHeader},
        {"a zero word at the end", "41414141 00000000", header, kSbffBadHeader},
        {"typed read of another type", "41414141 04000002 01000000", headerThen([](sbffReader& r) {
             uint64_t v;
             return r.readU64(v);
         }),
         kSbffWrongType},
        {"text read of bytes", "41414141 01000001 41000000", headerThen([](sbffReader& r) {
             std::wstring t;
             return r.readText(t);
         }),
         kSbffWrongType},
        {"skip with none open", "", [](sbffReader& r) { return r.skip(); }, kSbffNoSectionOpen},
        {"eight-byte u32 read then header without skip", "41414141 08000002 0100000002000000 42424242 00000005",
         headerThen([header](sbffReader& r) {
             // The section declares 8 bytes and readU32 takes 4. The other 4 keep the section
             // open, so the header read that follows is refused.
             uint32_t v;
             const int32_t rc = r.readU32(v);
             return rc ? rc : header(r);
         }),
         kSbffBadHeader},
        {"truncated tag", "414141", header, kSbffBadHeader},
        {"truncated word", "41414141 0400", header, kSbffBadHeader},
        {"truncated payload", "41414141 08000001 0102", headerThen([](sbffReader& r) {
             // The header declares 8 bytes but just 2 follow it.
             uint8_t b[8];
             return r.readBytes(b, 8);
         }),
         kSbffBadHeader},
        {"truncated padding", "41414141 05000001 0102030405", headerThen([](sbffReader& r) {
             // All five payload bytes are there but the three pad bytes are not, and the read
             // fails even so, because finishing a payload includes reading its padding.
             uint8_t b[5];
             return r.readBytes(b, 5);
         }),
         kSbffBadHeader},
        {"group begin needs no skip", "41414141 00000005 42424242 00000006", headerThen(header), 0},
    };
    for (const ReaderCase& c : cases) {
        MemoryFiles files;
        cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(hexBytes(c.hex)));
        EXPECT_EQ(c.expected, c.act(*reader)) << c.name;
    }
}

TEST(SbffFormat, ShortU32IsZeroExtendedAndLongOneLeavesTheRest)
{
    MemoryFiles files;
    // The first section holds two bytes, 34 12, and two of padding; the second declares 8 bytes,
    // of which readU32 uses 4.
    cpplib::TCRefPtr<sbffReader> reader =
        new sbffReader(files.reading(hexBytes("41414141 02000002 3412 0000 42424242 08000002 0100000002000000")));
    SbffTag tag;
    // The start value has all bits set: a read that filled in just the two low bytes would leave
    // 0xFFFF1234 and not 0x1234.
    uint32_t type, size, value = 0xFFFFFFFF;
    ASSERT_EQ(0, reader->readHeader(tag, type, size));
    ASSERT_EQ(0, reader->readU32(value));
    EXPECT_EQ(0x1234u, value);
    EXPECT_FALSE(reader->sectionOpen());
    ASSERT_EQ(0, reader->readHeader(tag, type, size));
    ASSERT_EQ(0, reader->readU32(value));
    EXPECT_EQ(1u, value);
    // Four of the eight bytes are unread, so the section has to be skipped before another header.
    EXPECT_TRUE(reader->sectionOpen());
    EXPECT_EQ(0, reader->skip());
}

TEST(SbffFormat, TextStopsAtTheFirstInvalidByte)
{
    MemoryFiles files;
    // The payload is "hi", then FF, which cannot occur in UTF-8, then "A". The text ends before
    // FF, the "A" is dropped, and the read still returns 0.
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(hexBytes("54455854 04000004 6869FF41")));
    SbffTag tag;
    uint32_t type, size;
    // Holds other text beforehand, to show that readText replaces it and does not append.
    std::wstring text = L"before";
    ASSERT_EQ(0, reader->readHeader(tag, type, size));
    ASSERT_EQ(0, reader->readText(text));
    EXPECT_EQ(L"hi", text);
}

struct WriterCase {
    const char* name;
    std::function<int32_t(sbffWriter&)> act;
    int32_t expected;
    // Size of the file after the action. It is 8 where one header went out before the refused
    // call, and 0 where the refused call was the first to write.
    size_t bytesWritten;
};

TEST(SbffFormat, WriterCodes)
{
    const uint8_t ten[10] = {};
    // The sizes show that a refused call writes nothing of its own. The largest size that fits 24
    // bits is 0xFFFFFF, so 0x1000000 is the first one refused. The text row uses 0x110000, one
    // past the last code point, and needs a wchar_t of 32 bits to hold it; the text is checked
    // before its header is written, hence 0 bytes.
    const std::vector<WriterCase> cases = {
        {"begin while open",
         [](sbffWriter& w) {
             w.beginSection(sbffTag("AAAA"), kSbffBytes, 4);
             return w.beginSection(sbffTag("BBBB"), kSbffBytes, 4);
         },
         kSbffBadWrite, 8},
        {"putU32 while a bytes section is incomplete",
         [](sbffWriter& w) {
             w.beginSection(sbffTag("AAAA"), kSbffBytes, 4);
             return w.putU32(sbffTag("BBBB"), 1);
         },
         kSbffBadWrite, 8},
        {"payload of another type",
         [](sbffWriter& w) {
             w.beginSection(sbffTag("AAAA"), kSbffBytes, 4);
             return w.writeU32(1);
         },
         kSbffBadWrite, 8},
        {"payload with none open", [](sbffWriter& w) { return w.writeU64(1); }, kSbffBadWrite, 0},
        {"finish with none open", [](sbffWriter& w) { return w.finishSection(); }, kSbffBadWrite, 0},
        {"ten bytes into eight",
         [&ten](sbffWriter& w) {
             // The ten bytes are refused as a whole: the first eight are not written either, and
             // the file keeps its 8 header bytes.
             w.beginSection(sbffTag("AAAA"), kSbffBytes, 8);
             return w.writeBytes(ten, 10);
         },
         kSbffTooLong, 8},
        {"writeU64 into four",
         [](sbffWriter& w) {
             // The type fits here, but the declared 4 bytes are too few for the 8 of a u64.
             w.beginSection(sbffTag("AAAA"), kSbffU64, 4);
             return w.writeU64(1);
         },
         kSbffTooLong, 8},
        {"size beyond 24 bits", [](sbffWriter& w) { return w.beginSection(sbffTag("AAAA"), kSbffBytes, 0x1000000); },
         kSbffTooLong, 0},
        {"text beyond U+10FFFF",
         [](sbffWriter& w) { return w.putText(sbffTag("HINT"), std::wstring(1, wchar_t(0x110000))); }, kSbffBadText, 0},
    };
    for (const WriterCase& c : cases) {
        MemoryFiles files;
        // A new writer and file for each row, since several actions leave a section open.
        cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
        EXPECT_EQ(c.expected, c.act(*writer)) << c.name;
        EXPECT_EQ(c.bytesWritten, files.written().size()) << c.name;
    }
}

TEST(SbffFormat, FinishZeroFillsTheDeclaredSizeAndU32ClosesALongerSection)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    const uint8_t two[] = {0xAA, 0xBB};
    // Six bytes are declared and two written. finishSection adds four zeros to reach the declared
    // size and two more to pad it to eight.
    ASSERT_EQ(0, writer->beginSection(sbffTag("AAAA"), kSbffBytes, 6));
    ASSERT_EQ(0, writer->writeBytes(two, 2));
    ASSERT_EQ(0, writer->finishSection());
    ASSERT_EQ(0, writer->beginSection(sbffTag("BBBB"), kSbffU32, 8));
    // The value takes 4 of the 8 declared bytes. writeU32 fills the rest with zeros and closes the
    // section itself, so no finishSection follows.
    ASSERT_EQ(0, writer->writeU32(7));
    EXPECT_EQ(hexBytes("41414141 06000001 AABB00000000 0000 42424242 08000002 0700000000000000"), files.written());
}

TEST(SbffFormat, AShortOrFailedWriteIsAWriteFailure)
{
    for (const auto fault : {kestrintesting::FaultPlan::Write::Short, kestrintesting::FaultPlan::Write::Fail}) {
        MemoryFiles files;
        cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
        files.writeFaults().write = fault;
        // The fault has to fall into the second putU32, as the first is still expected to succeed.
        files.writeFaults().writeAt = 3;
        ASSERT_EQ(0, writer->putU32(sbffTag("AAAA"), 1));
        // Any negative code will do; the test does not fix which one a short or a failed write
        // gives.
        EXPECT_LT(writer->putU32(sbffTag("BBBB"), 2), 0);
    }
}
