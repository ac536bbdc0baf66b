// The conversion steps of card records, each on a record written by hand in the older layout and
// compared with the record the newer layout expects, also written by hand.
#include "base/testing/RecordWords.h"
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/CardUpgradeSteps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DBWallet;
using walletfixture::RecordWords;
namespace steps = DBWallet::cardupgrade;

namespace {

// Takes the length word along with the fields, so a step that changes fields but leaves a wrong
// record length fails the comparison too.
std::vector<uint16_t> wordsOf(const DDRecord& record)
{
    return std::vector<uint16_t>(record.GetRecord(), record.GetRecord() + record.GetLength());
}

// The fields of a record written by hand, without its length word.
std::vector<uint16_t> fieldsOf(const RecordWords& record)
{
    // Word 0 is the record's length; skipping it lets the rest be compared with a list of fields
    // that has no such word.
    const std::vector<uint16_t> words = record.words();
    return std::vector<uint16_t>(words.begin() + 1, words.end());
}

// A failed ASSERT leaves only this helper, not the test that called it, so later failures in the
// same test may just follow from a load that did not work. Tests reuse one card for several loads
// and pass temporaries, so they count on the card holding its own copy of the words.
void load(DDCardRec& card, const std::vector<uint16_t>& words) { ASSERT_EQ(card.DupRecord(words.data()), RESULT_OK); }

} // namespace

// Repeats a short, a text and a binary id with different values, so the result shows which
// occurrence was kept: 4 and not 9, "First" and not "Second", 0xAAAA 0xBBBB and not 0xCCCC. The
// last repeat stands behind a delimiter of value 0, which shows that the fields after such a
// delimiter are still walked and checked against those before it.
TEST(CardUpgradeSteps, CopyKeepsTheFirstOfEachIdAndWholeFields)
{
    const std::vector<uint16_t> source = RecordWords()
                                             .shortField(0x0003, 4)
                                             .text(0x8002, u"First")
                                             .text(0x8002, u"Second")
                                             .longField(0x4009, 0x00123456)
                                             .shortField(0x0003, 9)
                                             .int64Field(0xA006, 0x1122334455667788ull)
                                             .binary(0xC008, {0xAAAA, 0xBBBB})
                                             .delimiter(0x1014, 0)
                                             .text(0x8016, u"x")
                                             .binary(0xC008, {0xCCCC})
                                             .endMarker();
    const std::vector<uint16_t> expected = RecordWords()
                                               .shortField(0x0003, 4)
                                               .text(0x8002, u"First")
                                               .longField(0x4009, 0x00123456)
                                               .int64Field(0xA006, 0x1122334455667788ull)
                                               .binary(0xC008, {0xAAAA, 0xBBBB})
                                               .delimiter(0x1014, 0)
                                               .text(0x8016, u"x")
                                               .endMarker();
    DDCardRec a, b;
    load(a, source);
    ASSERT_EQ(steps::copyWithoutDuplicates(a, b), RESULT_OK);
    EXPECT_EQ(wordsOf(b), expected);

    // An encrypted part is not walked: it travels whole with its delimiter.
    const std::vector<uint16_t> encrypted =
        RecordWords().shortField(0x0003, 4).delimiter(0x1014, 4).raw({0x8002, 0x0000, 0x8002, 0xFFFF});
    // Read as fields, the four raw words would be an empty text 0x8002 followed by a second
    // 0x8002, and the second would be dropped as a duplicate. Getting the record back unchanged
    // proves that a delimiter with a count of 4 stops the walk. The target still holds the
    // previous result here, so the check also shows that it is emptied first.
    load(a, encrypted);
    ASSERT_EQ(steps::copyWithoutDuplicates(a, b), RESULT_OK);
    EXPECT_EQ(wordsOf(b), encrypted);

    // A text that ran to the end of its record is terminated in the copy.
    load(a, RecordWords().shortField(0x0003, 4).raw({0x8016, u'h', u'i'}));
    ASSERT_EQ(steps::copyWithoutDuplicates(a, b), RESULT_OK);
    EXPECT_EQ(wordsOf(b), std::vector<uint16_t>(RecordWords().shortField(0x0003, 4).text(0x8016, u"hi")));

    // A binary field whose length word is 0 is refused with an error instead of being copied or
    // skipped.
    load(a, RecordWords().shortField(0x0003, 4).raw({0xC010, 0}));
    EXPECT_EQ(steps::copyWithoutDuplicates(a, b), DDR_INVALID_FIELD_LENGTH);
}

TEST(CardUpgradeSteps, RenumberingSparesTheHeaderRangeAndTheTypeNibble)
{
    // The spared range runs from 100 to first's number plus 150, so its upper end moves with
    // first. In the format 9 case it ends at 159: 0x009F stays and 0x00A0 becomes 0x00AB. In the
    // format 6 case it ends at 160: 0x00A0 stays and 0x00A1 becomes 0x00A2. Only the low twelve
    // bits of the bounds count, so a range given as 0x8010 to 0x8012 also moves the short field
    // 0x0012. 0xCFFF stays because its number 0xFFF lies above the 0xFFE of last.
    const struct {
        const char* what;
        uint16_t first, last;
        int32_t shift;
        std::vector<uint16_t> ids, expected;
    } cases[] = {
        {"format 9",
         0x1009,
         0xCFFE,
         +11,
         {0x0008, 0x1009, 0x800B, 0xC00A, 0x8063, 0x8064, 0x009F, 0x00A0, 0x80A1, 0xCFFF},
         {0x0008, 0x1014, 0x8016, 0xC015, 0x806E, 0x8064, 0x009F, 0x00AB, 0x80AC, 0xCFFF}},
        {"format 6",
         0x000A,
         0xCFFE,
         +1,
         {0x0009, 0x800A, 0x4010, 0x0066, 0x00A0, 0x00A1, 0xCFFF},
         {0x0009, 0x800B, 0x4011, 0x0066, 0x00A0, 0x00A2, 0xCFFF}},
        {"a limited range down", 0x8010, 0x8012, -1, {0x8010, 0x0012, 0x8014}, {0x800F, 0x0011, 0x8014}},
    };
    for (const auto& c : cases) {
        // Each id as a field of its own type with a one-word payload where the type allows it.
        auto build = [](const std::vector<uint16_t>& ids) {
            RecordWords words;
            for (uint16_t id : ids) {
                // The type nibble picks the builder, because the payload has to fit the id for the
                // record to be walked. 0x1009 is none of the three named types and falls to the
                // default, as a short field with value 1.
                switch (DDRecord::fieldType(id)) {
                case DDRecord::TYPE_TEXT: words.text(id, u"t"); break;
                case DDRecord::TYPE_LONG: words.longField(id, 7); break;
                case DDRecord::TYPE_BINARY: words.binary(id, {}); break;
                default: words.shortField(id, 1); break;
                }
            }
            return std::vector<uint16_t>(words);
        };
        DDCardRec card;
        load(card, build(c.ids));
        // The input and the expected record come from the same builder with the same payloads, so
        // the comparison also fails when a shift damages a value or changes the order of fields.
        ASSERT_EQ(steps::shiftFields(card, c.first, c.last, c.shift), RESULT_OK) << c.what;
        EXPECT_EQ(wordsOf(card), build(c.expected)) << c.what;
    }
}

// Two changes meet here. Numbers from 9 on go up by 11, so the delimiter 0x1009 becomes 0x1014 and
// 0x800B becomes 0x8016, while 100 to 159 are spared. The display fields 0x67 to 0x6A and 0x6C to
// 0x6E lie in that spared range and move to 9 to 15. The shift has to come first: a field already
// moved to number 9 would be carried on to 20.
TEST(CardUpgradeSteps, ToVersion9MovesTheDisplayFieldsAndNamesEmbeddedFiles)
{
    // A password card as format 8 kept it (after the copy, before renumbering).
    const std::vector<uint16_t> old = RecordWords()
                                          .shortField(0x0003, 4)
                                          .shortField(0x0004, 5)
                                          .delimiter(0x1009, 0)
                                          .text(0x800B, u"sys")
                                          .text(0x8064, u"notes")
                                          .longField(0x4067, 0x00FF0000)
                                          .longField(0x4068, 0x0000FF00)
                                          .shortField(0x0069, 0x0048)
                                          .shortField(0x006A, 2)
                                          .text(0x806C, u"icon.png")
                                          .shortField(0x006D, 1)
                                          .text(0x806E, u"Template")
                                          .shortField(0x00A1, 1)
                                          .text(0x80A1, u"System")
                                          .endMarker();
    // The display fields stood behind the delimiter before and now stand in front of it, outside
    // the protected part. Fields are ordered by number, and for equal numbers by type, so 0x8004
    // follows 0x0004. That text is new: the card had the short field 0x0004 without a name beside
    // it and gets a placeholder. The pair 0x00A1 and 0x80A1 goes up by 11 together.
    const std::vector<uint16_t> expected = RecordWords()
                                               .shortField(0x0003, 4)
                                               .shortField(0x0004, 5)
                                               .text(0x8004, u"<unknown>")
                                               .longField(0x4009, 0x00FF0000)
                                               .longField(0x400A, 0x0000FF00)
                                               .shortField(0x000B, 0x0048)
                                               .shortField(0x000C, 2)
                                               .text(0x800D, u"icon.png")
                                               .shortField(0x000E, 1)
                                               .text(0x800F, u"Template")
                                               .delimiter(0x1014, 0)
                                               .text(0x8016, u"sys")
                                               .text(0x8064, u"notes")
                                               .shortField(0x00AC, 1)
                                               .text(0x80AC, u"System")
                                               .endMarker();
    DDCardRec card;
    load(card, old);
    ASSERT_EQ(steps::stepTo9(card), RESULT_OK);
    EXPECT_EQ(wordsOf(card), expected);
}

// A field's own label has the field's number plus 150: field 0x17 has its label at 0xAD. The shift
// by 11 comes first, so "Colour" and "red" arrive at 0x17 and 0x18 and end as value 0x8017 with
// label 0x80AD. The next pair goes to 0x8018, where "red" was a moment before, so each value has
// to be read before a later pair is written over it.
TEST(CardUpgradeSteps, ToVersion9TurnsLabelValuePairsIntoLabelledFields)
{
    // General purpose (17): six label and value pairs after the title; the third label and the
    // fifth value are missing, and the field that takes the third pair has a stale label.
    const std::vector<uint16_t> generalPurpose = RecordWords()
                                                     .shortField(0x0003, 17)
                                                     .delimiter(0x1009, 0)
                                                     .text(0x800B, u"Title")
                                                     .text(0x800C, u"Colour")
                                                     .text(0x800D, u"red")
                                                     .text(0x800E, u"Size")
                                                     .text(0x800F, u"42")
                                                     .text(0x8011, u"loose")
                                                     .text(0x8012, u"Shop")
                                                     .text(0x8013, u"Ace")
                                                     .text(0x8014, u"Note")
                                                     .text(0x8016, u"Code")
                                                     .text(0x8017, u"9Z")
                                                     .text(0x80A4, u"stale")
                                                     .text(0x80A8, u"old label")
                                                     .text(0x80AD, u"old label")
                                                     .endMarker();
    // The six pairs fill 0x17 to 0x1C, and a missing half leaves a gap instead of closing up.
    // "loose" has no label, and the stale text at 0x80A4, which the shift brings to 0x80AF, must
    // not become one. "Note" keeps its label at 0x80B1 although there is no field 0x801B. The two
    // old labels land on 0x80B3 and 0x80B8, the places for fields 0x1D and 0x22, which are empty
    // after the move, so they go as well.
    const std::vector<uint16_t> generalExpected = RecordWords()
                                                      .shortField(0x0003, 17)
                                                      .delimiter(0x1014, 0)
                                                      .text(0x8016, u"Title")
                                                      .text(0x8017, u"red")
                                                      .text(0x8018, u"42")
                                                      .text(0x8019, u"loose")
                                                      .text(0x801A, u"Ace")
                                                      .text(0x801C, u"9Z")
                                                      .text(0x80AD, u"Colour")
                                                      .text(0x80AE, u"Size")
                                                      .text(0x80B0, u"Shop")
                                                      .text(0x80B1, u"Note")
                                                      .text(0x80B2, u"Code")
                                                      .endMarker();
    // Emergency numbers (26): the title moves first, then three pairs.
    const std::vector<uint16_t> emergency = RecordWords()
                                                .shortField(0x0003, 26)
                                                .delimiter(0x1009, 0)
                                                .text(0x8011, u"Vet")
                                                .text(0x8012, u"555-0101")
                                                .text(0x8013, u"Dentist")
                                                .text(0x8014, u"555-0102")
                                                .text(0x8016, u"555-0103")
                                                .text(0x8017, u"Family")
                                                .text(0x80AD, u"Heading")
                                                .endMarker();
    // After the shift the title "Family" is at 0x22 and its label "Heading" at 0xB8; they move
    // together to 0x16 and 0xAC. The pairs begin at 0x1C, so "Vet" becomes the label 0x80B2 of
    // field 0x801C. The third pair has only a value and ends without a label of its own.
    const std::vector<uint16_t> emergencyExpected = RecordWords()
                                                        .shortField(0x0003, 26)
                                                        .delimiter(0x1014, 0)
                                                        .text(0x8016, u"Family")
                                                        .text(0x801C, u"555-0101")
                                                        .text(0x801D, u"555-0102")
                                                        .text(0x801E, u"555-0103")
                                                        .text(0x80AC, u"Heading")
                                                        .text(0x80B2, u"Vet")
                                                        .text(0x80B3, u"Dentist")
                                                        .endMarker();
    for (const auto& [old, expected] :
         {std::pair{generalPurpose, generalExpected}, std::pair{emergency, emergencyExpected}}) {
        DDCardRec card;
        load(card, old);
        ASSERT_EQ(steps::stepTo9(card), RESULT_OK);
        EXPECT_EQ(wordsOf(card), expected);
    }
}

// A short field at a field's number plus 150 holds that field's own type, so 0x00B0 belongs to
// field 0x1A. For card type 24 the four entries from 0x00B0 on go, while 0x00AC, which belongs to
// field 0x16, stays.
TEST(CardUpgradeSteps, ToVersion10DropsOwnFieldTypesOfSomeTypesAndToVersion11StrayDelimiters)
{
    const std::vector<uint16_t> prescription = RecordWords()
                                                   .shortField(0x0003, 24)
                                                   .delimiter(0x1014, 0)
                                                   .shortField(0x00AC, 4)
                                                   .shortField(0x00B0, 11)
                                                   .shortField(0x00B7, 11)
                                                   .shortField(0x00BD, 11)
                                                   .shortField(0x00BE, 11)
                                                   .endMarker();
    DDCardRec card;
    load(card, prescription);
    ASSERT_EQ(steps::stepTo10(card), RESULT_OK);
    EXPECT_EQ(wordsOf(card),
              std::vector<uint16_t>(
                  RecordWords().shortField(0x0003, 24).delimiter(0x1014, 0).shortField(0x00AC, 4).endMarker()));

    // A contact (3) has no such fields: nothing changes.
    const std::vector<uint16_t> contact =
        RecordWords().shortField(0x0003, 3).delimiter(0x1014, 0).shortField(0x00B0, 11).endMarker();
    // The same 0x00B0 with the same value stays in a card of type 3, so the step decides by card
    // type and not by the entry alone.
    load(card, contact);
    ASSERT_EQ(steps::stepTo10(card), RESULT_OK);
    EXPECT_EQ(wordsOf(card), contact);

    load(
        card,
        RecordWords().shortField(0x0003, 3).delimiter(0x1009, 0).delimiter(0x1014, 0).delimiter(0x1050, 1).endMarker());
    // Stray delimiters go from both sides of 0x1014, whether they carry 0 or 1; the one at 0x1014
    // has to stay, since the protected part is encrypted from there.
    ASSERT_EQ(steps::stepTo11(card), RESULT_OK);
    EXPECT_EQ(wordsOf(card),
              std::vector<uint16_t>(RecordWords().shortField(0x0003, 3).delimiter(0x1014, 0).endMarker()));
}

// A text 0x8005 without the short field 0x0005 is a linked path, and with it the name of an
// embedded file; only the linked one is turned into text. Where the path goes depends on the card
// type and on which fields are still free, so the cases go through the choices in turn.
TEST(CardUpgradeSteps, ToVersion12ALinkedAttachmentBecomesText)
{
    auto card = [](uint16_t type) { return RecordWords().shortField(0x0003, type); };
    RecordWords allTenUsed = card(4);
    allTenUsed.text(0x8005, u"/a/b.txt").delimiter(0x1014, 0);
    // 0x801E to 0x8027 are the ten free fields of card type 4. With each of them filled, the path
    // has nowhere to go but the notes.
    for (uint16_t id = 0x801E; id < 0x8028; ++id)
        allTenUsed.text(id, u"used");
    RecordWords allTenExpected = card(4);
    allTenExpected.delimiter(0x1014, 0);
    for (uint16_t id = 0x801E; id < 0x8028; ++id)
        allTenExpected.text(id, u"used");

    // A field that takes the path also gets a type and a label at its number plus 150: 0x801E gets
    // 0x00B4 and 0x80B4, and 0x8020 gets 0x00B6 and 0x80B6. An empty text counts as free, so "p"
    // goes into 0x8020 and not into the absent 0x8021. In notes or free-form text the label is
    // written in front of the path, with a line break only when there is text before it. The font
    // size 0x19 is kept, as a number, for type 2 and removed for type 4.
    const struct {
        const char* what;
        std::vector<uint16_t> old, expected;
    } cases[] = {
        {"first free field of a password card",
         card(4).text(0x8005, u"/docs/manual.pdf").delimiter(0x1014, 0).endMarker(),
         card(4)
             .delimiter(0x1014, 0)
             .text(0x801E, u"/docs/manual.pdf")
             .shortField(0x00B4, 2)
             .text(0x80B4, u"Attachment Link")
             .endMarker()},
        {"the first empty one of the free fields",
         card(4)
             .text(0x8005, u"p")
             .delimiter(0x1014, 0)
             .text(0x801E, u"a")
             .text(0x801F, u"b")
             .text(0x8020, u"")
             .endMarker(),
         card(4)
             .delimiter(0x1014, 0)
             .text(0x801E, u"a")
             .text(0x801F, u"b")
             .text(0x8020, u"p")
             .shortField(0x00B6, 2)
             .text(0x80B6, u"Attachment Link")
             .endMarker()},
        {"all ten free fields used: the notes", allTenUsed.text(0x8064, u"n").endMarker(),
         allTenExpected.text(0x8064, u"n\r\nAttachment Link: /a/b.txt").endMarker()},
        {"a picture card: the notes, no new line without notes",
         card(20).text(0x8005, u"/p.jpg").delimiter(0x1014, 0).endMarker(),
         card(20).delimiter(0x1014, 0).text(0x8064, u"Attachment Link: /p.jpg").endMarker()},
        {"free form: its text; the font size becomes a number",
         card(2)
             .text(0x8005, u"/f")
             .delimiter(0x1014, 0)
             .text(0x8016, u"body")
             .text(0x8019, u"12")
             .text(0x80AB, u"gone")
             .endMarker(),
         card(2).delimiter(0x1014, 0).text(0x8016, u"body\r\nAttachment Link: /f").shortField(0x0019, 12).endMarker()},
        {"an unknown type: the notes", card(40).text(0x8005, u"/u").delimiter(0x1014, 0).endMarker(),
         card(40).delimiter(0x1014, 0).text(0x8064, u"Attachment Link: /u").endMarker()},
        {"other types lose a font size; an embedded attachment stays",
         card(4).shortField(0x0005, 7).text(0x8005, u"file.txt").delimiter(0x1014, 0).shortField(0x0019, 3).endMarker(),
         card(4).shortField(0x0005, 7).text(0x8005, u"file.txt").delimiter(0x1014, 0).endMarker()},
    };
    for (const auto& c : cases) {
        DDCardRec record;
        load(record, c.old);
        // The case's name goes into the failure message, because the cases share these lines and
        // could not be told apart by line number.
        ASSERT_EQ(steps::stepTo12(record), RESULT_OK) << c.what;
        EXPECT_EQ(wordsOf(record), c.expected) << c.what;
    }
}

// Runs the steps in the order in which convertCard runs them for a format 2 card. The check for a
// dropped card must come before finishVersion7, which removes the field 0x0007 that the check
// reads. The category index in 0x0001 is replaced by the parent id as well, so a caller has to
// look up the parent before this last step.
TEST(CardUpgradeSteps, CardsOfFormat6AndOlderGetTheirVersion7Bookkeeping)
{
    // A format-2 card: category index 3, old picture and attachment texts, bookkeeping fields of
    // the old layout, card fields from number 10.
    const std::vector<uint16_t> old = RecordWords()
                                          .shortField(0x0001, 3)
                                          .shortField(0x0003, 4)
                                          .shortField(0x0007, 0)
                                          .longField(0x4006, 99)
                                          .delimiter(0x1009, 0)
                                          .text(0x800A, u"system")
                                          .shortField(0x0066, 12)
                                          .text(0x8065, u"manual.pdf")
                                          .text(0x806B, u"face.bmp")
                                          .endMarker();
    DDCardRec card;
    load(card, old);
    // Moves 0x800A to 0x800B but leaves 0x0066, 0x8065 and 0x806B, which lie in the spared range,
    // for the next two steps to find under their old numbers.
    ASSERT_EQ(steps::renumberToVersion6(card), RESULT_OK);
    ASSERT_EQ(steps::moveIconToVersion6(card), RESULT_OK);
    ASSERT_EQ(steps::upgradeFromVersion2(card), RESULT_OK);
    EXPECT_FALSE(steps::isDroppedBeforeVersion7(card));
    ASSERT_EQ(steps::finishVersion7(card, 0x0102030405060708ull), RESULT_OK);

    // The icon 0x0066 has become 0x0008, and the old texts 0x806B and 0x8065 are now 0x8004 and
    // 0x8005. The fields 0x0007 and 0x4006 and the delimiter 0x1009 are gone; convertCard later
    // inserts a new delimiter when it finds none.
    EXPECT_EQ(upgradetest::comparableFields(card), fieldsOf(RecordWords()
                                                                .int64Field(0xA001, 0x0102030405060708ull)
                                                                .shortField(0x0003, 4)
                                                                .text(0x8004, u"face.bmp")
                                                                .text(0x8005, u"manual.pdf")
                                                                .shortField(0x0008, 12)
                                                                .text(0x800B, u"system")
                                                                .endMarker()));
    // The card id is made anew by the step, so no fixed value can be expected; it must only be
    // other than 0. The hash is likewise checked only for being there.
    EXPECT_NE(card.LongLongFieldValue(DDCardRec::CARD_ID), 0u);
    EXPECT_TRUE(card.FindField(DDCardRec::PROTECTED_HASH));

    DDCardRec hidden;
    // The value decides, not the mere presence of the field: the card above had 0x0007 with 0 and
    // was kept, and this one has 4 and is dropped.
    load(hidden, RecordWords().shortField(0x0003, 4).shortField(0x0007, 4).endMarker());
    EXPECT_TRUE(steps::isDroppedBeforeVersion7(hidden));
}
