/*
 * Covers the support code that turns QVariant trees into JSON and back, together with the
 * cleaning, merging, decoding and truncating of such trees and the serial queue. One sample tree
 * goes both through memory and through a file and must come back equal. Failures are returned as
 * an empty optional or false, with details in an error the caller passes in. The values sit at the
 * edges where types or precision are easily lost.
 */
#include "base/testing/ScratchFolder.h"
#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarSerialQueue.h"
#include "crashreport/support/NightjarTruncation.h"

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Holds the smallest signed and the largest unsigned 64-bit integer, neither of which survives a
// trip through a double, along with escapes, a non-ASCII letter, a null and a very small real.
QVariantMap sample()
{
    return {
        {"text", QString::fromUtf8("caf\xC3\xA9 \"quoted\"\n")},
        {"nested", QVariantMap{{"flag", true}, {"one", 1}, {"list", QVariantList{1.5, "x", nightjarJSONNull()}}}},
        {"minimum", qlonglong(std::numeric_limits<qint64>::min())},
        {"maximum", qulonglong(18446744073709551615u)},
        {"address", qulonglong(0xdeadbeefdeadbeefu)},
        {"real", 0.1},
        {"tiny", 2.5e-300},
    };
}

TEST(JSONHelpers, RoundTripKeepsValuesAndTypes)
{
    NightjarOptionalError error;
    const std::optional<QByteArray> data = NightjarJSONDataFromObject(sample(), &error);
    ASSERT_TRUE(data) << error->localizedDescription().toStdString();
    // The output must be compact. The sample's own text contains no colon followed by a space, so
    // a match could only come from the formatting.
    EXPECT_FALSE(data->contains(": ")) << data->constData();
    // 0xdeadbeefdeadbeef is above the signed 64-bit maximum, so writing it as signed would give a
    // negative number.
    EXPECT_TRUE(data->contains("\"address\":16045690984833335023")) << data->constData();
    const std::optional<QVariantMap> back = NightjarJSONDictionaryFromData(*data, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    // QVariant compares numbers across types: the int 1 of the sample equals the qlonglong read
    // back, so the comparison above does not notice a changed type. These checks pin the types
    // down.
    EXPECT_EQ(back->value("nested").toMap().value("flag").typeId(), QMetaType::Bool);
    EXPECT_EQ(back->value("nested").toMap().value("one").typeId(), QMetaType::LongLong);
    EXPECT_EQ(back->value("address").typeId(), QMetaType::ULongLong);
}

TEST(JSONHelpers, OnlyDictionariesAreRead)
{
    NightjarOptionalError error;
    EXPECT_FALSE(NightjarJSONDictionaryFromData("[1,2]", &error));
    // Valid JSON that is no dictionary gives an empty result without an error, so a missing error
    // does not mean that something was read.
    EXPECT_FALSE(error);
    EXPECT_FALSE(NightjarJSONDictionaryFromData("{\"\xC3\xA9\": x}", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NightjarJSONSerializationErrorDomain);
    EXPECT_EQ(error->code(), NightjarJSONParseErrorCode);
    // The stray x is at byte 7, counting from 0, because the accented letter takes two bytes in
    // UTF-8. Counted in characters it would be 6.
    EXPECT_EQ(nightjarErrorDescription(*error), "NJJSONSerializationErrorDomain 2: Invalid JSON at byte 7");
    EXPECT_EQ(error->userInfo().value(NightjarJSONErrorIndexKey).toLongLong(), 7); // bytes, not characters
}

TEST(JSONHelpers, ValidationErrors)
{
    NightjarOptionalError error;
    EXPECT_FALSE(NightjarJSONDataFromObject(QVariantList{1}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "NJJSONSerializationErrorDomain");
    EXPECT_EQ(error->code(), 0);
    EXPECT_EQ(error->localizedDescription(), "Not a valid JSON object");
    // JSON has no way to write NaN and no date type, so both are refused before anything is
    // written.
    EXPECT_FALSE(NightjarJSONValidateObject(QVariantMap{{"nan", std::nan("")}}));
    EXPECT_FALSE(NightjarJSONValidateObject(QVariantMap{{"date", QDateTime::currentDateTime()}}));
    EXPECT_TRUE(NightjarJSONValidateObject(QVariantMap{{"null", nightjarJSONNull()}}));
    EXPECT_EQ(NightjarJSONErrorFromException("NSInvalidArgumentException", "bad").localizedDescription(),
              "NSInvalidArgumentException: bad");
}

TEST(JSONHelpers, AtomicFileWrite)
{
    ScratchFolder folder;
    const QString path = folder.qtPath() + "/event.json";
    NightjarOptionalError error;
    ASSERT_TRUE(NightjarJSONWriteToFileAtomically(sample(), path, &error));
    EXPECT_EQ(NightjarJSONDictionaryFromFile(path, &error), sample());
    // The folder holds the finished file and nothing else, so no temporary file is left behind by
    // the write.
    EXPECT_EQ(QDir(folder.qtPath()).entryList(QDir::Files), QStringList{"event.json"});

    EXPECT_FALSE(NightjarJSONDictionaryFromFile(folder.qtPath() + "/missing.json", &error));
    ASSERT_TRUE(error);
    // A failure to open the file passes on the errno value as its code, unlike the parse errors,
    // which have codes of their own.
    EXPECT_EQ(error->code(), ENOENT);
    EXPECT_FALSE(NightjarJSONWriteToFileAtomically(sample(), folder.qtPath() + "/no/such/folder/x.json", &error));
}

TEST(JSONHelpers, SanitisingAndDescriptions)
{
    const QVariantMap dirty{{"nan", std::nan("")},
                            {"inf", INFINITY},
                            {"ok", 3},
                            {"list", QVariantList{1, -INFINITY, "s", QDateTime()}},
                            {"date", QDate(2023, 1, 2)},
                            {"null", nightjarJSONNull()}};
    // Unusable values are removed, not replaced. In the list this moves later elements forward:
    // "s" goes from index 2 to 1, so positions are not kept.
    EXPECT_EQ(NightjarSanitizeDictionary(dirty), (QVariantMap{{"ok", 3}, {"list", QVariantList{1, "s"}}}));
    EXPECT_FALSE(NightjarSanitizeObject(std::nan("")).isValid());

    // No dictionary in gives no dictionary out, and a valid one comes back unchanged. Values that
    // JSON cannot hold are turned into text, at any depth of the nesting tried here.
    EXPECT_FALSE(NightjarJSONDictionaryWithDescriptions(std::nullopt));
    const QVariantMap valid{{"a", 1}};
    EXPECT_EQ(NightjarJSONDictionaryWithDescriptions(valid), valid);
    const QVariantMap described = *NightjarJSONDictionaryWithDescriptions(QVariantMap{
        {"date", QDate(2023, 1, 2)}, {"inner", QVariantMap{{"date", QDate(2023, 1, 3)}, {"n", 2}}}, {"n", 1}});
    EXPECT_EQ(
        described,
        (QVariantMap{{"date", "2023-01-02"}, {"inner", QVariantMap{{"date", "2023-01-03"}, {"n", 2}}}, {"n", 1}}));
}

TEST(Collections, MergeAndDecoding)
{
    // Dictionaries under the same key are merged level by level. Where the two sides cannot be
    // merged, as with 4 against a dictionary below, the first argument wins.
    const QVariantMap merged = NightjarDictionaryMerge(QVariantMap{{"a", QVariantMap{{"x", 1}}}},
                                                       QVariantMap{{"a", QVariantMap{{"y", 2}}}, {"b", 3}});
    EXPECT_EQ(merged, (QVariantMap{{"a", QVariantMap{{"x", 1}, {"y", 2}}}, {"b", 3}}));
    EXPECT_EQ(NightjarDictionaryMerge({}, QVariantMap{{"b", 3}}), (QVariantMap{{"b", 3}}));
    EXPECT_EQ(NightjarDictionaryMerge(QVariantMap{{"b", 4}}, QVariantMap{{"b", QVariantMap{{"c", 1}}}}),
              (QVariantMap{{"b", 4}}));

    EXPECT_EQ(NightjarArraySubarrayFromIndex({1, 2, 3}, 1), (QVariantList{2, 3}));
    // An index equal to the size is allowed and gives an empty list.
    EXPECT_EQ(NightjarArraySubarrayFromIndex({1, 2}, 2), QVariantList{});
    EXPECT_EQ(NightjarArrayWithObject(QVariant()), QVariantList{});
    EXPECT_FALSE(NightjarDeserializeString(3));
    EXPECT_EQ(NightjarDeserializeString("s"), QString("s"));
    // Decoding checks the type and does not convert, so the text "3" is not taken for a number.
    EXPECT_FALSE(NightjarDeserializeNumber("3"));
    // An invalid QVariant from the callback drops the entry, as happens for the empty map. The 5
    // is no map and leaves nothing in the result either.
    const QVariantList names = NightjarDeserializeArrayOfObjects(
        QVariantList{QVariantMap{{"name", "a"}}, 5, QVariantMap{}},
        [](const QVariantMap& object) { return object.contains("name") ? object.value("name") : QVariant(); });
    EXPECT_EQ(names, QVariantList{"a"});
}

TEST(Truncation, WalksNestedValues)
{
    // The first field is the longest length kept; the other two start at 0 and count upwards.
    // "abcd" loses 1 character and "xyzzy" loses 2, which makes 2 strings and a length of 3. The
    // added marker is not counted, and the number 12345 is left alone.
    NightjarTruncateContext context{3, 0, 0};
    const QVariant truncated = NightjarTruncateStrings(
        &context, QVariantMap{{"a", "abcd"}, {"b", QVariantList{"xyzzy", 12345}}, {"c", QVariantMap{{"d", "ok"}}}});
    EXPECT_EQ(truncated, (QVariantMap{{"a", "abc\n***1 CHARS TRUNCATED***"},
                                      {"b", QVariantList{"xyz\n***2 CHARS TRUNCATED***", 12345}},
                                      {"c", QVariantMap{{"d", "ok"}}}}));
    EXPECT_EQ(context.strings, 2u);
    EXPECT_EQ(context.length, 3u);
}

TEST(SerialQueue, RunsInOrderOnOneThread)
{
    NightjarSerialQueue queue("com.nightjar.test");
    std::vector<int> order;
    std::thread::id first, second;
    queue.async([&] {
        first = std::this_thread::get_id();
        order.push_back(1);
    });
    // sync returns after the block queued before it has run as well, so the locals captured by
    // reference outlive both blocks and can be read below without a lock.
    queue.sync([&] {
        second = std::this_thread::get_id();
        order.push_back(2);
        // Waiting here for the queue's own thread would never end, so a nested sync has to run its
        // block directly.
        queue.sync([&] { order.push_back(3); }); // from the queue itself: at once
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(NightjarFileSystemQueue().label(), "com.nightjar.filesystem");
}

} // namespace
