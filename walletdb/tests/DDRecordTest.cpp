/*
 * Exercises a record packed into 16-bit words: word 0 is the total length, then come the fields,
 * each an id word and its value. The top four bits of an id give the type and the rest the number,
 * and fields are kept sorted by number, then by type. Many tests compare the whole word image, so
 * a change of layout shows at once. Records are either filled through setters or attached to words
 * written by hand, which must be made dynamic before they can be changed. The later tests cover
 * comparison and conversion to and from text.
 */
#include "walletdb/DDRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace DBWallet;

namespace {

std::vector<uint16_t> words(const DDRecord& record)
{
    // The length counts its own word, so the copy starts with it.
    return std::vector<uint16_t>(record.GetRecord(), record.GetRecord() + record.GetLength());
}

// Ids seen by a walk, in order.
class IdLister : public DDRecFldLister {
public:
    uint32_t ListField(uint16_t id, const uint16_t*) override
    {
        // Returning 0 lets the walk go on to the next field.
        ids.push_back(id);
        return 0;
    }
    std::vector<uint16_t> ids;
};

// The ids are returned even when the walk fails, so a test can see how far it came before the
// error.
std::vector<uint16_t> listed(const DDRecord& record, uint32_t expectedCode = RESULT_OK)
{
    IdLister lister;
    EXPECT_EQ(record.ListFields(lister), expectedCode);
    return lister.ids;
}

// The size includes the terminator: with 3, at most two characters come back.
std::wstring fieldText(const DDRecord& record, uint16_t id, size_t size = 64)
{
    std::vector<wchar_t> buffer(size, L'#');
    // A failed read leaves the filler, which no expected text holds.
    (void)record.GetFieldAsText(id, buffer.data(), size);
    return std::wstring(buffer.data());
}

TEST(DDRecord, FieldsInsertedInAnyOrderGiveTheSameWords)
{
    const std::vector<uint16_t> expected = {
        24,     0xA001, 0x7788, 0x5566, 0x3344, 0x1122, // 64-bit, number 1
        0x8002, u'H',   u'i',   0,                      // text, number 2
        0x0003, 7,                                      // short, number 3
        0x0005, 9,                                      // number 5: short, long, text in type order
        0x4005, 0xCDEF, 0x89AB, 0x8005, u'x',   0,      0xC006, 3, 0xAAAA, 0xBBBB, // binary: length word counts itself
    };
    // One setter for each field, so they can run in any order. Number 5 occurs with three types,
    // which makes the order by type matter as well.
    const std::vector<std::function<uint32_t(DDRecord&)>> setters = {
        [](DDRecord& r) { return r.SetLongLongField(0xA001, 0x1122334455667788ull); },
        [](DDRecord& r) { return r.SetCharField(0x8002, L"Hi"); },
        [](DDRecord& r) { return r.SetShortField(0x0003, 7); },
        [](DDRecord& r) { return r.PutShortField(0x0005, 9); },
        [](DDRecord& r) { return r.SetLongField(0x4005, 0x89ABCDEF); },
        [](DDRecord& r) { return r.SetCharField(0x8005, L"x"); },
        [](DDRecord& r) {
            const uint16_t block[] = {3, 0xAAAA, 0xBBBB};
            return r.SetBinaryField(0xC006, block);
        },
    };
    std::vector<size_t> order(setters.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The fixed seed repeats the same orders on each run, so a failing round can be found again.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        // Each round starts from an empty record; otherwise the setters would replace values and
        // not insert fields.
        DDRecord record;
        for (size_t i : order)
            ASSERT_EQ(setters[i](record), RESULT_OK);
        EXPECT_EQ(words(record), expected) << "round " << round;
    }
}

TEST(DDRecord, AccessorsReadWhatTheSettersWrote)
{
    // The numbers have their top bit set, which would expose a sign extension or words in the
    // wrong order.
    DDRecord record;
    ASSERT_EQ(record.SetLongLongField(0xA001, 0xFEDCBA9876543210ull), RESULT_OK);
    ASSERT_EQ(record.SetLongField(0x4002, 0xDEADBEEF), RESULT_OK);
    ASSERT_EQ(record.PutShortField(0x0003, 0xFFFE), RESULT_OK);
    // The last character lies beyond 16 bits and takes two units in the record. Reading it back
    // has to give the same wide text.
    ASSERT_EQ(record.SetCharField(0x8004, L"caf\u00e9 \U0001F600"), RESULT_OK);

    EXPECT_EQ(record.LongLongFieldValue(0xA001), 0xFEDCBA9876543210ull);
    EXPECT_EQ(record.LongFieldValue(0x4002), 0xDEADBEEFu);
    EXPECT_EQ(record.ShortFieldValue(0x0003), 0xFFFE);
    EXPECT_TRUE(record.ShortFieldEquals(0x0003, 0xFFFE));
    // An absent field does not equal 0, although reading an absent number gives 0.
    EXPECT_FALSE(record.ShortFieldEquals(0x0007, 0));
    // The start value 1 shows that a failed read sets the output to 0.
    uint32_t value = 1;
    EXPECT_FALSE(record.GetLongField(0x4009, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(record.LongLongFieldValue(0xA009), 0u);

    wchar_t text[16];
    EXPECT_TRUE(record.GetCharField(0x8004, text, 16));
    EXPECT_EQ(std::wstring(text), L"caf\u00e9 \U0001F600");
    EXPECT_TRUE(record.Char16FieldEquals(0x8004, u"caf\u00e9 \U0001F600"));
    EXPECT_FALSE(record.Char16FieldEquals(0x8004, u"caf\u00e9"));
    // A null pointer matches an absent field, while an empty text does not: absent and empty are
    // different states.
    EXPECT_TRUE(record.Char16FieldEquals(0x8009, nullptr));
    EXPECT_FALSE(record.Char16FieldEquals(0x8009, u""));

    // The buffer bounds the copy and is always terminated.
    EXPECT_TRUE(record.GetCharField(0x8004, text, 3));
    // Three places hold two characters and the terminator; the call still answers true although
    // the text was cut.
    EXPECT_EQ(std::wstring(text), L"ca");
    // A missing field also empties the buffer, so the text of the read before cannot be taken for
    // its value.
    EXPECT_FALSE(record.GetCharField(0x8009, text, 16));
    EXPECT_EQ(text[0], 0);
}

TEST(DDRecord, ReplacingTextOfAnotherLengthMovesTheRest)
{
    // The text stands in front of the other fields, so each change of its length has to shift the
    // short and the block behind it.
    DDRecord record;
    ASSERT_EQ(record.SetCharField(0x8001, L"short"), RESULT_OK);
    ASSERT_EQ(record.SetShortField(0x0002, 42), RESULT_OK);
    const uint16_t block[] = {2, 0x1234};
    ASSERT_EQ(record.SetBinaryField(0xC003, block), RESULT_OK);

    ASSERT_EQ(record.SetCharField(0x8001, L"a much longer text"), RESULT_OK);
    EXPECT_EQ(record.ShortFieldValue(0x0002), 42);
    EXPECT_EQ(fieldText(record, 0x8001), L"a much longer text");
    // Empty text keeps the field as its id and a terminator; only DeleteField takes it out.
    ASSERT_EQ(record.SetCharField(0x8001, L""), RESULT_OK);
    EXPECT_EQ(fieldText(record, 0x8001), L"");
    EXPECT_EQ(record.ShortFieldValue(0x0002), 42);

    const uint16_t longer[] = {4, 1, 2, 3};
    ASSERT_EQ(record.SetBinaryField(0xC003, longer), RESULT_OK);
    EXPECT_EQ(std::vector<uint16_t>(record.GetBinaryFieldPtr(0xC003), record.GetBinaryFieldPtr(0xC003) + 4),
              std::vector<uint16_t>({4, 1, 2, 3}));
    // The length is 1 for its own word, 2 for the empty text, 2 for the short and 5 for the block,
    // which makes 10.
    EXPECT_EQ(words(record), std::vector<uint16_t>({10, 0x8001, 0, 0x0002, 42, 0xC003, 4, 1, 2, 3}));
    // The length word of a block counts itself, so 0 is impossible and the setter refuses it.
    const uint16_t empty[] = {0};
    EXPECT_EQ(record.SetBinaryField(0xC003, empty), DDR_INVALID_FIELD_LENGTH);

    ASSERT_EQ(record.DeleteField(0x8001), RESULT_OK);
    EXPECT_EQ(words(record), std::vector<uint16_t>({8, 0x0002, 42, 0xC003, 4, 1, 2, 3}));
    // Deleting a field that is not there counts as success.
    EXPECT_EQ(record.DeleteField(0x8001), RESULT_OK);
}

TEST(DDRecord, SetShortFieldZeroDeletesButPutKeeps)
{
    DDRecord record;
    ASSERT_EQ(record.PutShortField(0x0001, 0), RESULT_OK);
    // FindField gives the index of the value, not of the id: the length is at 0, the id at 1, the
    // value at 2. An answer of 0 can therefore mean absent.
    EXPECT_EQ(record.FindField(0x0001), 2u);
    ASSERT_EQ(record.SetShortField(0x0001, 5), RESULT_OK);
    ASSERT_EQ(record.SetShortField(0x0001, 0), RESULT_OK);
    EXPECT_EQ(record.FindField(0x0001), 0u);
    EXPECT_EQ(record.GetLength(), 1u);

    ASSERT_EQ(record.SetShortFieldBits(0x0002, 0x0011, true), RESULT_OK);
    // The mask clears its bits before the new ones are set: 0x0011 without 0x0F01 is 0x0010, and
    // with 0x0F00 added it becomes 0x0F10.
    ASSERT_EQ(record.SetShortFieldMasked(0x0002, 0x0F00, 0x0F01), RESULT_OK);
    EXPECT_EQ(record.ShortFieldValue(0x0002), 0x0F10);
    // Clearing the last bits leaves 0, and the field disappears just as with SetShortField.
    ASSERT_EQ(record.SetShortFieldBits(0x0002, 0x0F10, false), RESULT_OK);
    EXPECT_EQ(record.FindField(0x0002), 0u);
}

TEST(DDRecord, EmptyRecordAndEndMarker)
{
    DDRecord record;
    // An empty record is the length word alone, so its length is 1, not 0.
    EXPECT_EQ(record.GetLength(), 1u);
    EXPECT_EQ(words(record), std::vector<uint16_t>({1}));
    EXPECT_TRUE(listed(record).empty());
    uint16_t copy[1] = {0};
    record.CopyRecordTo(copy);
    EXPECT_EQ(copy[0], 1);

    ASSERT_EQ(record.EnsureEndMarker(), RESULT_OK);
    // The second call must not add another marker.
    ASSERT_EQ(record.EnsureEndMarker(), RESULT_OK);
    // The number 0xFFE is one below that of the marker, 0xFFF, so even this field is sorted in
    // front of it.
    ASSERT_EQ(record.SetShortField(0x0FFE, 1), RESULT_OK);
    EXPECT_EQ(words(record), std::vector<uint16_t>({5, 0x0FFE, 1, 0xCFFF, 1}));
    EXPECT_EQ(listed(record), std::vector<uint16_t>({0x0FFE, 0xCFFF}));
}

TEST(DDRecord, GrowLimits)
{
    DDRecord record;
    // The argument is the number of words to add, and the length word is already there: 1 + 32759
    // = 32760.
    ASSERT_EQ(record.growRecord(32759), RESULT_OK);
    ASSERT_EQ(record.GetLength(), 32760u);
    // The longest record has 32766 words. Adding 7 would give 32767 and is refused with the length
    // unchanged; adding 6 just fits.
    EXPECT_EQ(record.growRecord(7), DDR_INVALID_FIELD_LENGTH);
    EXPECT_EQ(record.GetLength(), 32760u);
    EXPECT_EQ(record.growRecord(6), RESULT_OK);
    EXPECT_EQ(record.GetLength(), 32766u);
    // The record is full, and a short needs two more words.
    EXPECT_EQ(record.SetShortField(0x0001, 1), DDR_INVALID_FIELD_LENGTH);
    // Shrinking must leave the length word: taking away 32766 would leave 0 words, taking away
    // 32765 leaves 1.
    EXPECT_EQ(record.growRecord(-32766), DDR_INVALID_FIELD_LENGTH);
    EXPECT_EQ(record.growRecord(-32765), RESULT_OK);
    EXPECT_EQ(record.GetLength(), 1u);

    DDRecord fresh;
    // The same limit counted from an empty record: 1 + 32766 is one word too many.
    EXPECT_EQ(fresh.growRecord(32766), DDR_INVALID_FIELD_LENGTH);
    EXPECT_EQ(fresh.growRecord(32765), RESULT_OK);
}

TEST(DDRecord, AnOpaqueDelimiterHidesTheRest)
{
    // Short 0x0005, delimiter 0x1014 with flags, short 0x0015 behind it.
    for (uint16_t flags : {uint16_t(4), uint16_t(0)}) {
        // With the flags word 4 the delimiter hides what follows it; with 0 it is passed like an
        // ordinary field.
        const uint16_t stored[] = {7, 0x0005, 1, 0x1014, flags, 0x0015, 99};
        DDRecord record;
        record.AttachRecord(stored);
        ASSERT_EQ(record.MakeDynamic(), RESULT_OK);
        if (flags) {
            EXPECT_EQ(listed(record), std::vector<uint16_t>({0x0005, 0x1014}));
            EXPECT_EQ(record.FindField(0x0015), 0u);
            // Index 3 is the id of the delimiter. The next position is 7, the end of the record,
            // and not 5, where the hidden field begins.
            EXPECT_EQ(record.nextRecordField(3), 7u);
            // The setter does not reach the hidden field.
            ASSERT_EQ(record.PutShortField(0x0015, 1), RESULT_OK);
            // Index 6 is the hidden value. It is unchanged, so the setter added a second field
            // 0x0015 behind it.
            EXPECT_EQ(record.GetRecord()[6], 99);
        } else {
            EXPECT_EQ(listed(record), std::vector<uint16_t>({0x0005, 0x1014, 0x0015}));
            EXPECT_EQ(record.ShortFieldValue(0x0015), 99);
        }
    }
}

TEST(DDRecord, MalformedFieldsAreRefusedNotRead)
{
    // A binary field whose length word is 0, one that runs past the end, and a long cut short.
    const std::vector<std::vector<uint16_t>> broken = {
        {5, 0x0001, 1, 0xC002, 0},
        {6, 0x0001, 1, 0xC002, 9, 1},
        {4, 0x0001, 1, 0x4002},
    };
    for (const auto& stored : broken) {
        DDRecord record;
        record.AttachRecord(stored.data());
        // The record must be dynamic here; otherwise the setters below would fail with
        // DDR_NON_DYNAMIC and prove nothing about the broken field.
        ASSERT_EQ(record.MakeDynamic(), RESULT_OK);
        // The sound first field is still listed; the walk stops with an error at the broken one.
        // In the second record the length word 9 at index 4 would reach index 13 of 6.
        EXPECT_EQ(listed(record, DDR_INVALID_FIELD_LENGTH), std::vector<uint16_t>({0x0001}));
        EXPECT_EQ(record.GetBinaryFieldPtr(0xC002), nullptr);
        const uint16_t block[] = {2, 7};
        EXPECT_EQ(record.SetBinaryField(0xC002, block), DDR_INVALID_FIELD_LENGTH);
        // Number 9 belongs behind the broken field, whose end cannot be found, so there is no
        // place to insert it and the words stay unchanged.
        EXPECT_EQ(record.SetShortField(0x0009, 1), DDR_INVALID_FIELD_LENGTH);
        EXPECT_EQ(words(record), stored);
    }

    // Text without its terminator runs to the end of the record.
    const uint16_t unterminated[] = {4, 0x8001, u'o', u'k'};
    DDRecord text;
    text.AttachRecord(unterminated);
    // The record length of 4 bounds the text in place of the missing terminator.
    EXPECT_EQ(fieldText(text, 0x8001), L"ok");
    // An unknown type ends the walk after it.
    const uint16_t unknown[] = {6, 0x0001, 1, 0x2002, 0x0003, 5};
    DDRecord strange;
    strange.AttachRecord(unknown);
    // The size of an unknown type is not known, so the field after it cannot be located. The walk
    // ends there without an error, and 0x0003 is not found.
    EXPECT_EQ(listed(strange), std::vector<uint16_t>({0x0001, 0x2002}));
    EXPECT_EQ(strange.FindField(0x0003), 0u);
}

TEST(DDRecord, AttachedWordsRefuseChangesUntilMadeDynamic)
{
    const uint16_t stored[] = {3, 0x0001, 8};
    DDRecord record;
    record.AttachRecord(stored);
    EXPECT_FALSE(record.isDynamic());
    EXPECT_EQ(record.ShortFieldValue(0x0001), 8);
    // While the words belong to the caller, each kind of change is refused, including DupRecord,
    // which would replace the whole content.
    EXPECT_EQ(record.PutShortField(0x0001, 9), DDR_NON_DYNAMIC);
    EXPECT_EQ(record.SetCharField(0x8002, L"x"), DDR_NON_DYNAMIC);
    EXPECT_EQ(record.DeleteField(0x0001), DDR_NON_DYNAMIC);
    EXPECT_EQ(record.growRecord(1), DDR_NON_DYNAMIC);
    EXPECT_EQ(record.DupRecord(stored), DDR_NON_DYNAMIC);
    EXPECT_EQ(record.SetFieldFromText(0x0001, L""), DDR_NON_DYNAMIC);
    ASSERT_EQ(record.MakeDynamic(), RESULT_OK);
    ASSERT_EQ(record.PutShortField(0x0001, 9), RESULT_OK);
    // MakeDynamic gave the record its own copy, so the caller's words keep the old value.
    EXPECT_EQ(stored[2], 8);
    EXPECT_EQ(record.ShortFieldValue(0x0001), 9);

    const uint16_t tooShort[] = {1};
    // Attaching also works on a record that already owns words, and the new content takes their
    // place.
    record.AttachRecord(tooShort);
    ASSERT_EQ(record.MakeDynamic(), RESULT_OK);
    EXPECT_EQ(record.GetLength(), 1u);

    DDRecord copy;
    // The last 0 is not a complete field. It is copied all the same, since DupRecord goes by the
    // length word.
    const uint16_t source[] = {5, 0x4001, 1, 2, 0};
    ASSERT_EQ(copy.DupRecord(source), RESULT_OK);
    EXPECT_EQ(words(copy), std::vector<uint16_t>(source, source + 5));
    // A shorter record replaces the longer one completely, with nothing of the old tail left.
    ASSERT_EQ(copy.DupRecord(stored), RESULT_OK);
    EXPECT_EQ(words(copy), std::vector<uint16_t>(stored, stored + 3));
}

TEST(DDRecord, FindInsertPosition)
{
    DDRecord record;
    // The words become 6, 0x0002, 1, 0x8004, 'a', 0, so the ids stand at index 1 and 3 and the end
    // is at 6.
    ASSERT_EQ(record.SetShortField(0x0002, 1), RESULT_OK);
    ASSERT_EQ(record.SetCharField(0x8004, L"a"), RESULT_OK);
    uint32_t position = 0;
    // The result tells whether the field exists. The position is that of the id word, unlike
    // FindField, which gives the value.
    EXPECT_FALSE(record.FindInsertPosition(0x0001, position));
    EXPECT_EQ(position, 1u);
    EXPECT_TRUE(record.FindInsertPosition(0x0002, position));
    EXPECT_EQ(position, 1u);
    // Text number 2 goes behind short number 2, as the type decides between equal numbers.
    EXPECT_FALSE(record.FindInsertPosition(0x8002, position));
    EXPECT_EQ(position, 3u);
    // By the same rule short number 4 goes in front of text number 4, again at index 3.
    EXPECT_FALSE(record.FindInsertPosition(0x0004, position));
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(record.FindInsertPosition(0x0005, position));
    EXPECT_EQ(position, record.GetLength());
}

// A null argument leaves the field absent, so absent and empty texts can be compared separately.
int compareTexts(const char16_t* a, const char16_t* b)
{
    DDRecord x, y;
    if (a) {
        EXPECT_EQ(x.SetChar16Field(0x8001, a), 0u);
    }
    if (b) {
        EXPECT_EQ(y.SetChar16Field(0x8001, b), 0u);
    }
    return x.CompareField(0x8001, y);
}

TEST(DDRecord, CompareFieldValues)
{
    struct TextCase {
        const char16_t* a;
        const char16_t* b;
        int result;
    };
    // Case is ignored, and the comparison ends with the shorter text, so "ab" equals "abc". An
    // empty or absent text sorts behind a filled one. The last row needs whole characters: 0x1F600
    // is above 0xFFFF, while its first unit alone, 0xD83D, would be below.
    for (const TextCase& c :
         {TextCase{u"ABC", u"abc", 0}, TextCase{u"ab", u"abc", 0}, TextCase{u"abc", u"ab", 0}, TextCase{u"", u"a", 1},
          TextCase{u"a", u"", -1}, TextCase{u"", u"", 0}, TextCase{u"abd", u"ABC", 1}, TextCase{u"Zeta", u"alpha", 1},
          TextCase{nullptr, u"a", 1}, TextCase{u"a", nullptr, -1}, TextCase{nullptr, nullptr, 0},
          TextCase{u"\U0001F600", u"\uFFFF", 1}})
        EXPECT_EQ(compareTexts(c.a, c.b), c.result) << std::string(c.a ? "a" : "-") << " vs " << (c.b ? "b" : "-");

    // Shorts are compared as signed numbers, so 0xFFFF counts as -1. The same holds for type
    // 0x1000.
    const uint16_t minusOne = 0xFFFF, one = 1;
    EXPECT_EQ(DDRecord::CompareFieldValues(0x0001, &minusOne, &one), -1);
    EXPECT_EQ(DDRecord::CompareFieldValues(0x1001, &one, &minusOne), 1);
    // The high word comes second, so these are the lowest and the highest signed 32-bit values.
    const uint16_t negativeLong[] = {0, 0x8000}, positiveLong[] = {0, 0x7FFF};
    EXPECT_EQ(DDRecord::CompareFieldValues(0x4001, negativeLong, positiveLong), -1);
    const uint16_t negative64[] = {0, 0, 0, 0x8000}, small64[] = {1, 0, 0, 0};
    EXPECT_EQ(DDRecord::CompareFieldValues(0xA001, negative64, small64), -1);
    EXPECT_EQ(DDRecord::CompareFieldValues(0xA001, small64, small64), 0);
    // Blocks of different length give a negative result whichever comes first. With equal lengths
    // the content decides, as 5 against 4.
    const uint16_t binaryShort[] = {2, 5}, binaryLong[] = {3, 5, 6}, binaryOther[] = {2, 4};
    EXPECT_LT(DDRecord::CompareFieldValues(0xC001, binaryLong, binaryShort), 0);
    EXPECT_LT(DDRecord::CompareFieldValues(0xC001, binaryShort, binaryLong), 0);
    EXPECT_GT(DDRecord::CompareFieldValues(0xC001, binaryShort, binaryOther), 0);
    EXPECT_EQ(DDRecord::CompareFieldValues(0xC001, binaryShort, binaryShort), 0);
    // For an unknown type the values are not compared, and the answer is 0 although the blocks
    // differ.
    EXPECT_EQ(DDRecord::CompareFieldValues(0x3001, binaryShort, binaryOther), 0);
}

TEST(DDRecord, TextForms)
{
    struct Case {
        uint16_t id;
        const wchar_t* text;
        uint32_t code;
        const wchar_t* shown; // null: the field is absent afterwards
    };
    // A number may have spaces around it, but the rest must be all number. Empty or blank text
    // deletes a number field, while "0" is stored. Text number 3 loses its leading spaces; number
    // 0 keeps them.
    const Case cases[] = {
        {0x0001, L" 42 ", RESULT_OK, L"42"},
        {0x0001, L"-5", RESULT_OK, L"-5"},
        {0x0001, L"0", RESULT_OK, L"0"},
        {0x0001, L"42a", DDR_INVALID_VALUE, L"7"},
        {0x0001, L"x", DDR_INVALID_VALUE, L"7"},
        {0x0001, L"", RESULT_OK, nullptr},
        {0x0001, L"   ", RESULT_OK, nullptr},
        {0x4002, L"-70000", RESULT_OK, L"-70000"},
        {0x4002, L"12 3", DDR_INVALID_VALUE, L"7"},
        {0x8003, L"  padded", RESULT_OK, L"padded"},
        {0x8000, L"  kept", RESULT_OK, L"  kept"},
        {0xA004, L"12", DDR_INVALID_FIELD_TYPE, L""},
        {0xC005, L"12", DDR_INVALID_FIELD_TYPE, L""},
    };
    for (const Case& c : cases) {
        DDRecord record;
        const uint16_t type = DDRecord::fieldType(c.id);
        if (type == DDRecord::TYPE_SHORT) {
            // The preset 7 shows that refused text leaves the old value in place, which is why
            // those rows expect "7".
            EXPECT_EQ(record.PutShortField(c.id, 7), 0u);
        } else if (type == DDRecord::TYPE_LONG) {
            EXPECT_EQ(record.SetLongField(c.id, 7), 0u);
        }
        EXPECT_EQ(record.SetFieldFromText(c.id, c.text), c.code) << std::hex << c.id;
        if (!c.shown) {
            EXPECT_EQ(record.FindField(c.id), 0u);
            continue;
        }
        // These types have no text form, so only the returned code is checked.
        if (type == DDRecord::TYPE_INT64 || type == DDRecord::TYPE_BINARY)
            continue;
        EXPECT_EQ(fieldText(record, c.id), std::wstring(c.shown)) << std::hex << c.id;
    }

    DDRecord record;
    EXPECT_EQ(record.SetLongLongField(0xA001, 5), 0u);
    // The two failures treat the buffer differently: a type without text form leaves it alone, an
    // absent field empties it.
    wchar_t buffer[8] = L"keep";
    EXPECT_EQ(record.GetFieldAsText(0xA001, buffer, 8), DDR_INVALID_FIELD_TYPE);
    EXPECT_EQ(std::wstring(buffer), L"keep");
    EXPECT_EQ(record.GetFieldAsText(0x0009, buffer, 8), DDR_FIELD_NOT_FOUND);
    EXPECT_EQ(buffer[0], 0);
    // Shorts are shown signed, so 0x8000 reads -32768. With room for three places the text is cut
    // to "-3".
    EXPECT_EQ(record.PutShortField(0x0002, 0x8000), 0u);
    EXPECT_EQ(fieldText(record, 0x0002), L"-32768");
    EXPECT_EQ(fieldText(record, 0x0002, 3), L"-3");
}

} // namespace
