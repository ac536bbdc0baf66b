/*
 * Checks how breadcrumbs and errors are read from JSON and crash reports, and what they write
 * back. The breadcrumb tests cover which input is refused, which is repaired and when a breadcrumb
 * is valid. The error tests cover how class and message are drawn from crash text, signals and
 * exceptions, and which defaults fill the gaps.
 */
#include "crashreport/model/NightjarBreadcrumb.h"
#include "crashreport/reports/NightjarError.h"

#include <gtest/gtest.h>

namespace {

TEST(Breadcrumb, FromJson)
{
    // The message may arrive under "name", which is also the key used for writing, and is found
    // there without a "message" entry.
    const auto named = NightjarBreadcrumb::breadcrumbFromDict({{"name", "opened"},
                                                               {"timestamp", "2023-01-02T03:04:05.678Z"},
                                                               {"type", "navigation"},
                                                               {"metadata", QVariantMap{{"a", 1}}}});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->message, "opened");
    EXPECT_EQ(named->type, BreadcrumbNavigation);
    EXPECT_EQ(named->metadata, (QVariantMap{{"a", 1}}));
    // Without a timestamp no breadcrumb is made; the next case has one but fails on its empty
    // message.
    EXPECT_FALSE(NightjarBreadcrumb::breadcrumbFromDict({{"name", "x"}, {"type", "log"}}));
    EXPECT_FALSE(NightjarBreadcrumb::breadcrumbFromDict(
        {{"message", ""}, {"timestamp", "2023-01-02T03:04:05Z"}, {"type", "log"}}));
    const auto unknown = NightjarBreadcrumb::breadcrumbFromDict(
        {{"message", "m"}, {"timestamp", "2023-01-02T03:04:05Z"}, {"type", "odd"}});
    ASSERT_TRUE(unknown);
    // An unknown type does not cost the breadcrumb: it is kept as a manual one.
    EXPECT_EQ(unknown->type, BreadcrumbManual);
}

TEST(Breadcrumb, ObjectValueAndValidity)
{
    NightjarBreadcrumb breadcrumb;
    EXPECT_FALSE(breadcrumb.isValid()); // no message
    breadcrumb.message = "m";
    // A type number without a name of its own leaves the breadcrumb valid and is written as "log".
    breadcrumb.type = 9;
    EXPECT_TRUE(breadcrumb.isValid());
    const auto json = breadcrumb.objectValue();
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value("type"), "log");
    EXPECT_EQ(json->keys(), (QStringList{"metaData", "name", "timestamp", "type"}));
    breadcrumb.setTimestampString("2023-01-02T03:04:05Z");
    // The string is written back as given, without the milliseconds that a formatted date would
    // have.
    EXPECT_EQ(breadcrumb.objectValue()->value("timestamp"), "2023-01-02T03:04:05Z");
    ASSERT_TRUE(breadcrumb.timestamp());
    // 1672531200 is the start of 2023 in UTC; one day, 3 hours, 4 minutes and 5 seconds add 97445.
    EXPECT_EQ(breadcrumb.timestamp()->toSecsSinceEpoch(), 1672628645);
    breadcrumb.setTimestampString("yesterday");
    // The message is still "m", so it is the unreadable timestamp that makes the breadcrumb
    // invalid.
    EXPECT_FALSE(breadcrumb.isValid());
}

TEST(Error, CrashInformationPatterns)
{
    // Each row gives a crash text and the class and message expected from it. "before" is the
    // message the error starts with, and stays where the text has none of its own: the last row
    // yields "size", the assertion row above it nothing.
    const struct {
        const char* message;
        const char* errorClass;
        const char* errorMessage;
    } cases[] = {
        {"Fatal error: Index out of range\n", "Fatal error", "Index out of range"},
        {"app.cpp:12: Fatal error\n", "Fatal error", "before"},
        {"assertion failed: file x.cpp, line 3\n", "assertion failed", "before"},
        {"precondition failed: size: file x.cpp, line 3\n", "precondition failed", "size"},
    };
    for (const auto& row : cases) {
        NightjarError error("class", "before", ErrorTypeCocoa, {});
        error.updateWithCrashInfoMessage(row.message);
        EXPECT_EQ(error.errorClass, row.errorClass) << row.message;
        EXPECT_EQ(error.errorMessage, row.errorMessage) << row.message;
    }
    // When no pattern fits, an empty message takes the whole text, newline included, and the class
    // is left alone.
    NightjarError empty("class", "", ErrorTypeCocoa, {});
    empty.updateWithCrashInfoMessage("something else\n");
    EXPECT_EQ(empty.errorMessage, "something else\n");
    EXPECT_EQ(empty.errorClass, "class");
}

TEST(Error, FromCrashReportsAndJson)
{
    const QVariantMap signal{{"type", "signal"}, {"address", 8}, {"signal", QVariantMap{{"name", "SIGABRT"}}}};
    const NightjarError abort = NightjarError::initWithCrashReport({{"crash", QVariantMap{{"error", signal}}}}, {});
    EXPECT_EQ(abort.errorClass, "SIGABRT");
    // The description is chosen by the signal, as the report itself holds no text.
    EXPECT_EQ(abort.errorMessage, "The program aborted itself (abort was called).");
    EXPECT_EQ(abort.typeString(), "cocoa");

    // A segmentation fault at address 0 is described as a null pointer.
    const QVariantMap segv{{"type", "signal"}, {"address", 0}, {"signal", QVariantMap{{"name", "SIGSEGV"}}}};
    std::vector<NightjarStackframe> frames(1);
    const NightjarError nullPointer =
        NightjarError::initWithCrashReport({{"crash", QVariantMap{{"error", segv}}}}, frames);
    EXPECT_EQ(nullPointer.errorMessage, "Attempted to dereference null pointer.");
    EXPECT_EQ(nullPointer.stacktrace.size(), 1u);
    // The same signal and frames as above, but with didOOM set in the state. The stack is then
    // dropped, so the difference comes from that flag alone.
    const NightjarError outOfMemory = NightjarError::initWithCrashReport(
        {{"crash", QVariantMap{{"error", segv}}}, {"user", QVariantMap{{"state", QVariantMap{{"didOOM", true}}}}}},
        frames);
    EXPECT_TRUE(outOfMemory.stacktrace.empty());

    // Named as a handled exception of the same type is.
    EXPECT_EQ(NightjarParseErrorClass({{"cpp_exception", QVariantMap{{"name", "St13runtime_error"}}}}, "cpp_exception"),
              "std::runtime_error");
    // A name that is not mangled passes through unchanged, unlike "St13runtime_error" above, where
    // St means std and 13 is the length of the name that follows.
    EXPECT_EQ(NightjarParseErrorClass({{"cpp_exception", QVariantMap{{"name", "std::terminate"}}}}, "cpp_exception"),
              "std::terminate");
    EXPECT_EQ(NightjarParseErrorClass({{"mach", QVariantMap{{"exception_name", "EXC_BAD_ACCESS"}}}}, "mach"),
              "EXC_BAD_ACCESS");
    // The type is "user", but its details are looked up under "user_reported".
    EXPECT_EQ(NightjarParseErrorClass({{"user_reported", QVariantMap{{"name", "Mine"}}}}, "user"), "Mine");
    // "Exception" is the fallback both for a known type whose details are absent and for a type
    // that is not known.
    EXPECT_EQ(NightjarParseErrorClass({}, "signal"), "Exception");
    EXPECT_EQ(NightjarParseErrorClass({}, "other"), "Exception");

    // The number 3 is no text, so the message becomes empty, and the absent type falls back to
    // "cocoa". Neither makes the error unusable.
    const NightjarError json = NightjarError::errorFromJson(
        {{"errorClass", "E"}, {"message", 3}, {"stacktrace", QVariantList{QVariantMap{{"frameAddress", "0x1"}}}}});
    EXPECT_EQ(json.typeString(), "cocoa");
    EXPECT_EQ(json.errorMessage, "");
    EXPECT_EQ(json.stacktrace.size(), 1u);
    // The empty message is still written, so the four keys are present.
    EXPECT_EQ(json.toDictionary().keys(), (QStringList{"errorClass", "message", "stacktrace", "type"}));
    NightjarError typed = NightjarError::errorFromJson({{"type", "c"}});
    EXPECT_EQ(typed.type(), ErrorTypeC);
    typed.setType(ErrorTypeReactNativeJs);
    EXPECT_EQ(typed.typeString(), "reactnativejs");
}

} // namespace
