/*
 * Checks how a severity reason decides whether an event counts as unhandled and which severity it
 * gets, and how that state is written and read. A table covers reasons 0 to 11 and their texts.
 * The JSON part follows one signal state through a changed severity and back from its stored
 * dictionary, then reads a state from the other, event-like form.
 */
#include "crashreport/reports/NightjarHandledState.h"

#include <gtest/gtest.h>

namespace {

TEST(HandledState, ReasonDefaults)
{
    const struct {
        unsigned reason;
        const char* text;
        bool unhandled;
        unsigned severity; // with the caller asking for info
    } rows[] = {
        {0, "unhandledException", true, SeverityError},
        {1, "signal", true, SeverityError},
        {2, "handledError", false, SeverityWarning},
        {3, "handledException", false, SeverityWarning},
        {4, "userSpecifiedSeverity", false, SeverityInfo},
        {5, "userCallbackSetSeverity", false, SeverityInfo},
        {6, "unhandledPromiseRejection", true, SeverityError},
        {7, "log", false, SeverityInfo},
        {8, "outOfMemory", true, SeverityError},
        {9, "appHang", false, SeverityError},
        {10, "thermalKill", true, SeverityError},
        {11, "signal", false, SeverityInfo},
    };
    // Info is asked for in each row, so a row that shows another severity is one where the reason
    // overrides the caller. Reasons 4, 5, 7 and 11 keep info; 9 counts as handled and is still an
    // error.
    for (const auto& row : rows) {
        const NightjarHandledState state =
            NightjarHandledState::handledStateWithSeverityReason(row.reason, SeverityInfo);
        EXPECT_EQ(state.unhandled, row.unhandled) << row.reason;
        EXPECT_EQ(state.currentSeverity, row.severity) << row.reason;
        EXPECT_EQ(NightjarHandledState::stringFromSeverityReason(row.reason), row.text) << row.reason;
        // Reason 11 shares the text "signal" with reason 1, and that text reads back as 1. The way
        // back from text to number therefore holds up to 10 and no further.
        if (row.reason <= 10) {
            EXPECT_EQ(NightjarHandledState::severityReasonFromString(QString(row.text)), row.reason);
        }
    }
    EXPECT_EQ(NightjarHandledState::handledStateWithSeverityReason(4).currentSeverity, unsigned(SeverityWarning));
    // Unknown and absent texts both read as 0, which is also the number of unhandledException, so
    // the result does not tell the cases apart.
    EXPECT_EQ(NightjarHandledState::severityReasonFromString(QString("bogus")), 0u);
    EXPECT_EQ(NightjarHandledState::severityReasonFromString(std::nullopt), 0u);
}

TEST(HandledState, JsonForms)
{
    NightjarHandledState signal =
        NightjarHandledState::handledStateWithSeverityReason(Signal, SeverityError, QString("SIGSEGV"));
    EXPECT_EQ(signal.severityReasonJson(),
              (QVariantMap{{"type", "signal"}, {"attributes", QVariantMap{{"signalType", "SIGSEGV"}}}}));
    // This reason has no attribute of its own, so the value passed in does not show up in the
    // JSON.
    const NightjarHandledState exception =
        NightjarHandledState::handledStateWithSeverityReason(UnhandledException, SeverityError, QString("dropped"));
    EXPECT_EQ(exception.severityReasonJson(), (QVariantMap{{"type", "unhandledException"}}));

    // Once the current severity differs from the original one, the reason is written as a
    // callback's change instead of the signal.
    signal.currentSeverity = SeverityInfo;
    signal.unhandledOverridden = true;
    EXPECT_EQ(signal.severityReasonJson().value("type"), "userCallbackSetSeverity");
    EXPECT_EQ(signal.severityReasonJson().value("unhandledOverridden"), true);

    // The stored form keeps the original reason and both severities, so the type is Signal again
    // although severityReasonJson names the callback. The override flag is not carried over and
    // comes back false.
    const NightjarHandledState stored = NightjarHandledState::initWithDictionary(signal.toJson());
    EXPECT_FALSE(stored.unhandledOverridden);
    EXPECT_EQ(stored.severityReasonType, unsigned(Signal));
    EXPECT_EQ(stored.originalSeverity, unsigned(SeverityError));
    EXPECT_EQ(stored.currentSeverity, unsigned(SeverityInfo));
    EXPECT_EQ(stored.attrValue, QString("SIGSEGV"));

    const NightjarHandledState read = NightjarHandledState::handledStateFromJson(
        {{"unhandled", true},
         {"severity", "warning"},
         {"severityReason", QVariantMap{{"type", "log"},
                                        {"unhandledOverridden", true},
                                        {"attributes", QVariantMap{{"level", "debug"}}}}}});
    EXPECT_EQ(read.severityReasonType, unsigned(LogMessage));
    EXPECT_EQ(read.attrKey, QString("level"));
    EXPECT_EQ(read.attrValue, QString("debug"));
    EXPECT_EQ(read.currentSeverity, unsigned(SeverityWarning));
    EXPECT_TRUE(read.unhandledOverridden);
    // A severity outside the known range is written as an error instead of failing.
    EXPECT_EQ(NightjarFormatSeverity(7), "error");
    EXPECT_EQ(NightjarParseSeverity(std::nullopt), 0u);
}

} // namespace
