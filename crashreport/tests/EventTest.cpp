/*
 * Checks an event in its three forms: built in code and written as JSON, read back from that JSON,
 * and made from a crash report. One fully filled event and its expected JSON serve both the
 * writing and the stored-event tests, while small helpers make nearly empty events and minimal
 * reports for single rules. Redaction, trimming and truncation are checked through the written
 * result and the usage counters they leave. Reports from files pass through the fixup before an
 * event is made of them.
 */
#include "crashreport/reports/NightjarEvent.h"

#include "crashreport/reports/NightjarCrashReportFixup.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/tests/LogCapture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using crashreporttest::LogCapture;

// A value as it reads back from its JSON text, so that number types compare by value.
QVariantMap viaJSON(const QVariantMap& value)
{
    // value() throws on an empty optional, so a dictionary that cannot be written or read fails
    // the test here and not in a later comparison.
    return NightjarJSONDictionaryFromData(NightjarJSONDataFromObject(value).value()).value();
}

QVariantMap parse(const char* text) { return NightjarJSONDictionaryFromData(QByteArray(text)).value(); }

NightjarBreadcrumb breadcrumb(const QString& message, const QString& stamp, const QVariantMap& metadata = {})
{
    NightjarBreadcrumb crumb;
    crumb.message = message;
    crumb.setTimestampString(stamp);
    crumb.type = BreadcrumbUser;
    crumb.metadata = metadata;
    return crumb;
}

// An event with nothing but what a test passes in: no user, no errors, no threads, no session and
// no usage. Tests rely on the missing user and on the missing usage.
NightjarEvent eventWith(std::vector<NightjarBreadcrumb> breadcrumbs = {}, const QVariantMap& metadata = {})
{
    return NightjarEvent(NightjarAppWithState(), NightjarDeviceWithState(),
                         NightjarHandledState::handledStateWithSeverityReason(HandledError), std::nullopt,
                         NightjarMetadata(metadata), std::move(breadcrumbs), {}, {}, std::nullopt);
}

// Fills both the parts and their gaps: the second thread has no name or state, the second
// breadcrumb no metadata and the second flag no variant. The JSON thereby shows which missing
// values are left out and which are written empty.
NightjarEvent goldenEvent()
{
    NightjarAppWithState app;
    app.id = "com.kestrin.Kestrin";
    app.version = "4.2";
    app.type = "linux";
    app.isLaunching = false; // the stored form always reads it back
    NightjarDeviceWithState device;
    device.osName = "Debian GNU/Linux";
    device.freeDisk = 1000;
    // The same frame is used for the error and the first thread, so the expected text holds it
    // twice.
    NightjarStackframe frame = NightjarStackframe::frameFromJson({{"method", "openWallet"}, {"frameAddress", "0x10"}});
    std::vector<NightjarThread> threads;
    threads.emplace_back("0", QString("main"), true, 0, QString("TH_STATE_RUNNING"), std::vector{frame});
    threads.emplace_back("1", std::nullopt, false, 0, std::nullopt, std::vector<NightjarStackframe>{});
    const NightjarUser user(QString("u1"), QString("Ann"), QString("ann@example.com"));
    NightjarSession session("s1", NightjarRFC3339DateTool::dateFromString("2026-01-02T03:04:05.000Z"), user, app,
                            device);
    session.handledCount = 2;
    // The metadata has a password beside a harmless value, and a section named "context", which
    // the expected JSON does not contain. The first breadcrumb hides the same key at two depths
    // and in two spellings.
    NightjarEvent event(app, device, NightjarHandledState::handledStateWithSeverityReason(HandledError), user,
                        NightjarMetadata({{"custom", QVariantMap{{"shown", "yes"}, {"password", "hunter2"}}},
                                          {"context", QVariantMap{{"left", "out"}}}}),
                        {breadcrumb("Opened", "2026-01-02T03:04:00.000Z",
                                    {{"Password", "p"}, {"list", QVariantList{QVariantMap{{"PASSWORD", "q"}}}}}),
                         breadcrumb("Closed", "2026-01-02T03:04:01.000Z")},
                        {NightjarError("WalletError", "The wallet is locked.", ErrorTypeCocoa, {frame})},
                        std::move(threads), session);
    event.context = "Unlock";
    event.featureFlagStore.addFeatureFlag("sync", QString("on"));
    event.featureFlagStore.addFeatureFlag("cards");
    event.usage = QVariantMap{{"config", QVariantMap{{"maxBreadcrumbs", 10}}}};
    return event;
}

// An absent thread name leaves out its key, while an empty stack trace, empty breadcrumb metadata
// and an empty list of symbol identifiers are written. The message of a breadcrumb goes under
// "name".
const char* const kGoldenJson = R"({
  "exceptions": [{"errorClass": "WalletError", "message": "The wallet is locked.", "type": "cocoa",
                  "stacktrace": [{"method": "openWallet", "frameAddress": "0x10"}]}],
  "threads": [{"id": "0", "name": "main", "errorReportingThread": true, "type": "cocoa", "state": "TH_STATE_RUNNING",
               "stacktrace": [{"method": "openWallet", "frameAddress": "0x10"}]},
              {"id": "1", "errorReportingThread": false, "type": "cocoa", "stacktrace": []}],
  "severity": "warning",
  "breadcrumbs": [{"name": "Opened", "timestamp": "2026-01-02T03:04:00.000Z", "type": "user",
                   "metaData": {"Password": "[REDACTED]", "list": [{"PASSWORD": "[REDACTED]"}]}},
                  {"name": "Closed", "timestamp": "2026-01-02T03:04:01.000Z", "type": "user", "metaData": {}}],
  "metaData": {"custom": {"shown": "yes", "password": "[REDACTED]"}},
  "device": {"osName": "Debian GNU/Linux", "freeDisk": 1000},
  "app": {"id": "com.kestrin.Kestrin", "version": "4.2", "type": "linux", "dsymUUIDs": [], "isLaunching": false},
  "context": "Unlock",
  "featureFlags": [{"featureFlag": "sync", "variant": "on"}, {"featureFlag": "cards"}],
  "unhandled": false,
  "severityReason": {"type": "handledError"},
  "user": {"id": "u1", "name": "Ann", "email": "ann@example.com"},
  "session": {"id": "s1", "startedAt": "2026-01-02T03:04:05.000Z", "events": {"handled": 2, "unhandled": 0}},
  "usage": {"config": {"maxBreadcrumbs": 10}}
})";

TEST(Event, JsonOfAnEventBuiltInCode)
{
    const NightjarEvent event = goldenEvent();
    // Written in lower case on purpose; the event also has "Password" and "PASSWORD", and both
    // have to be found.
    const std::vector<NightjarClassMatcher> redacted{QString("password")};
    const QVariantMap json = viaJSON(event.toJsonWithRedactedKeys(redacted));
    EXPECT_EQ(json, parse(kGoldenJson)) << NightjarJSONDataFromObject(json)->constData();
    EXPECT_FALSE(json.contains("apiKey"));
    EXPECT_FALSE(json.contains("payloadVersion"));

    // Read back, it writes the same JSON again.
    const NightjarEvent stored = NightjarEvent::initWithJson(json);
    // Redacting a second time changes nothing, because a marker that is replaced by the marker
    // stays the same.
    EXPECT_EQ(viaJSON(stored.toJsonWithRedactedKeys(redacted)), json)
        << NightjarJSONDataFromObject(stored.toJsonWithRedactedKeys(redacted))->constData();
}

// Some keys are written even for an event with no errors, threads or breadcrumbs, so a reader can
// count on them.
TEST(Event, AlwaysPresentKeysAndAChangedSeverity)
{
    NightjarEvent event = eventWith();
    // The change is laid over the handled state: the JSON names the callback as the reason, while
    // the stored reason stays HandledError, as the last check shows.
    event.setSeverity(SeverityInfo);
    const QVariantMap json = event.toJsonWithRedactedKeys({});
    for (const char* key : {"exceptions", "threads", "severity", "breadcrumbs", "unhandled", "severityReason"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_FALSE(json.contains("user")); // made without one
    EXPECT_EQ(json.value("severity"), "info");
    EXPECT_EQ(json.value("severityReason").toMap().value("type"), "userCallbackSetSeverity");
    EXPECT_EQ(event.handledState.severityReasonType, HandledError);
}

// One text holds many wrong values. Each is skipped on its own, and the good values beside it
// still have to arrive.
TEST(Event, StoredJsonSkipsValuesOfTheWrongType)
{
    const NightjarEvent event = NightjarEvent::initWithJson(parse(R"({
        "exceptions": [{"errorClass": "E", "message": "m", "type": "c"}, "not an error"],
        "threads": "none", "breadcrumbs": [1, {"name": "no timestamp", "type": "log"}],
        "context": 5, "groupingHash": "g", "severity": "info", "unhandled": true,
        "severityReason": {"type": "signal", "attributes": {"signalType": "SIGBUS"}},
        "session": {"id": "s"}, "usage": [1]})"));
    // The second entry is a text and is dropped. ASSERT, because the first error is read next.
    ASSERT_EQ(event.errors.size(), 1u);
    EXPECT_EQ(event.errors[0].typeString(), "c");
    EXPECT_TRUE(event.threads.empty());
    // Neither entry makes a breadcrumb: the number is no dictionary, and the other has no
    // timestamp.
    EXPECT_TRUE(event.breadcrumbs.empty());
    EXPECT_FALSE(event.context);
    EXPECT_EQ(event.groupingHash, "g");
    EXPECT_FALSE(event.session); // no readable start
    EXPECT_FALSE(event.usage);
    // The single pair inside "attributes" is taken apart into a key and a value.
    EXPECT_EQ(event.handledState.attrKey, "signalType");
    EXPECT_EQ(event.handledState.attrValue, "SIGBUS");

    // Without "user" it reads back with an empty user, written as an empty dictionary.
    ASSERT_TRUE(event.user());
    // This differs from an event made without a user, which writes no "user" key at all.
    const QVariantMap json = event.toJsonWithRedactedKeys({});
    EXPECT_EQ(json.value("user").toMap(), QVariantMap());
    EXPECT_EQ(json.value("severity"), "info");
    EXPECT_EQ(json.value("unhandled"), true);
}

TEST(Event, Redaction)
{
    // A text has to equal the whole key, apart from case: "PASSWORD" is redacted and "passwords"
    // is not.
    const std::vector<NightjarClassMatcher> password{QString("password")};
    // A pattern may match anywhere in the key, but the anchor ties this one to the start: "secret"
    // is hit and "mysecret" is not.
    const std::vector<NightjarClassMatcher> pattern{QRegularExpression("^sec")};
    // The expected side also shows that a matching key hides its whole value: {"deep": 1} becomes
    // one marker and is not searched further.
    struct Row {
        const char* what;
        std::vector<NightjarClassMatcher> keys;
        const char* value;
        const char* expected;
    };
    const Row rows[] = {
        {"any case", password, R"({"Password": 1, "PASSWORD": 2, "passwords": 3})",
         R"({"Password": "[REDACTED]", "PASSWORD": "[REDACTED]", "passwords": 3})"},
        {"any depth", password, R"({"a": {"b": {"password": {"deep": 1}}}})",
         R"({"a": {"b": {"password": "[REDACTED]"}}})"},
        {"inside lists of dictionaries", password, R"({"list": [{"password": "x", "ok": 1}, [{"Password": "y"}], 7]})",
         R"({"list": [{"password": "[REDACTED]", "ok": 1}, [{"Password": "[REDACTED]"}], 7]})"},
        {"a pattern matches anywhere it says", pattern, R"({"secret": 1, "mysecret": 2})",
         R"({"secret": "[REDACTED]", "mysecret": 2})"},
        {"no keys redact nothing", {}, R"({"password": "x"})", R"({"password": "x"})"},
    };
    for (const Row& row : rows) {
        // "outer" is the key of the value itself. It matches none of the matchers; if it did, the
        // whole dictionary would become one marker.
        EXPECT_EQ(NightjarEvent::redactedValue(parse(row.value), "outer", row.keys).toMap(), parse(row.expected))
            << row.what;
    }
}

TEST(Event, RedactsMetadataAndBreadcrumbsAndReplacesSectionsThatAreNoDictionaries)
{
    LogCapture log;
    // The section "custom" holds a text where a dictionary belongs, and both passwords sit inside
    // lists, one in a breadcrumb and one in the metadata.
    const NightjarEvent event =
        eventWith({breadcrumb("Saved", "2026-01-02T03:04:00.000Z",
                              {{"entries", QVariantList{QVariantMap{{"password", "hunter2"}}}}})},
                  {{"custom", "text"}, {"cards", QVariantMap{{"list", QVariantList{QVariantMap{{"Password", "x"}}}}}}});
    const QVariantMap json = viaJSON(event.toJsonWithRedactedKeys({QString("password")}));
    // Searching the written text finds a leaked value wherever it ended up, not just in the places
    // the test thinks of.
    const QByteArray text = NightjarJSONDataFromObject(json).value();
    EXPECT_FALSE(text.contains("hunter2")) << text.constData();
    // The quotes belong to the search, so an x inside some other word does not count.
    EXPECT_FALSE(text.contains("\"x\"")) << text.constData();
    // The section is replaced by a note on what was found, and the same words go to the log once.
    EXPECT_EQ(json.value("metaData").toMap().value("custom").toMap(),
              (QVariantMap{{"nightjar.error", "Expected an NSDictionary but got QString text"}}));
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [ERROR] Expected an NSDictionary but got QString text"});
}

TEST(Event, OnlyAValidApiKeyIsTaken)
{
    LogCapture log;
    NightjarEvent event = eventWith();
    event.setApiKey("7f3012c169500af9c2b3b9e46ca998a1");
    // A refused key leaves the earlier one in place and logs one warning; the key is not cleared.
    event.setApiKey("not a key");
    EXPECT_EQ(event.apiKey(), "7f3012c169500af9c2b3b9e46ca998a1");
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [WARN] Attempted to set an invalid Event API key."});
}

// Oldest first, which is the order in which trimming removes them. The first has metadata, so the
// tests can see that it is emptied.
std::vector<NightjarBreadcrumb> threeBreadcrumbs()
{
    return {breadcrumb("first", "2026-01-02T03:04:00.000Z", {{"k", "v"}}),
            breadcrumb("second", "2026-01-02T03:04:01.000Z"), breadcrumb("third", "2026-01-02T03:04:02.000Z")};
}

QStringList messages(const NightjarEvent& event)
{
    QStringList list;
    for (const NightjarBreadcrumb& crumb : event.breadcrumbs)
        list.append(crumb.message);
    return list;
}

// Trimming removes the oldest breadcrumbs until at least the asked number of bytes is gone. The
// last one removed keeps its place with a text saying so, which means that a single breadcrumb
// remains even if all three had to go.
TEST(Event, TrimmingBreadcrumbs)
{
    NightjarBreadcrumb first = threeBreadcrumbs().front();
    // The size of the first breadcrumb as JSON, measured here so that the test does not depend on
    // the exact form of the text.
    const qsizetype firstBytes = NightjarJSONDataFromObject(*first.objectValue())->size();
    struct Row {
        uint64_t bytes;
        QStringList expected;
        qulonglong removed;
    };
    // One byte costs the whole first breadcrumb. One byte more than its size costs the second too,
    // so the text then speaks of 1 older breadcrumb. Asking for 100000 takes all three and does
    // not fail for lack of more.
    const Row rows[] = {
        {0, {"first", "second", "third"}, 0},
        {1, {"Removed to reduce payload size", "second", "third"}, 1},
        {uint64_t(firstBytes) + 1, {"Removed, along with 1 older breadcrumb, to reduce payload size", "third"}, 2},
        {100000, {"Removed, along with 2 older breadcrumbs, to reduce payload size"}, 3},
    };
    for (const Row& row : rows) {
        NightjarEvent event = eventWith(threeBreadcrumbs());
        // A counter that is already there must not be overwritten, so 99 stays in each row, even
        // where nothing is removed.
        event.usage = QVariantMap{{"system", QVariantMap{{"breadcrumbsRemoved", 99}}}};
        event.trimBreadcrumbs(row.bytes);
        EXPECT_EQ(messages(event), row.expected) << row.bytes;
        const QVariantMap system = event.usage->value("system").toMap();
        EXPECT_EQ(system.value("breadcrumbsRemoved"), 99) << "values already there win";
        // Only in this row are the removed bytes exactly those of the first breadcrumb. Their
        // counter was not set beforehand, so it is filled in.
        if (row.removed == 1) {
            EXPECT_EQ(system.value("breadcrumbBytesRemoved").toLongLong(), firstBytes);
            EXPECT_TRUE(event.breadcrumbs.front().metadata.isEmpty());
        }
    }

    NightjarEvent counted = eventWith(threeBreadcrumbs());
    // Empty but present, so the counters have somewhere to go and nothing stands in their way.
    counted.usage = QVariantMap();
    counted.trimBreadcrumbs(100000);
    EXPECT_EQ(counted.usage->value("system").toMap().value("breadcrumbsRemoved"), 3);

    // Without usage neither step creates it, so the key is also absent from the JSON.
    NightjarEvent withoutUsage = eventWith(threeBreadcrumbs());
    withoutUsage.trimBreadcrumbs(1);
    withoutUsage.truncateStrings(3);
    EXPECT_FALSE(withoutUsage.usage);
    EXPECT_FALSE(withoutUsage.toJsonWithRedactedKeys({}).contains("usage"));
}

// The limit of 4 applies to each text by itself. "abcdef" and "123456" lose 2 characters each and
// the eight x lose 4, together 8 characters in 3 texts, while "ok" is short enough to stay.
TEST(Event, TruncatingStrings)
{
    NightjarEvent event = eventWith({breadcrumb("abcdef", "2026-01-02T03:04:00.000Z", {{"k", "123456"}})},
                                    {{"section", QVariantMap{{"long", "xxxxxxxx"}, {"short", "ok"}}}});
    event.usage = QVariantMap();
    event.truncateStrings(4);
    // The note comes on top of the kept characters, so a text that is cut only a little ends up
    // longer than before.
    EXPECT_EQ(event.breadcrumbs[0].message, "abcd\n***2 CHARS TRUNCATED***");
    EXPECT_EQ(event.breadcrumbs[0].metadata.value("k"), "1234\n***2 CHARS TRUNCATED***");
    EXPECT_EQ(event.metadata().getMetadataFromSection("section", "long"), "xxxx\n***4 CHARS TRUNCATED***");
    EXPECT_EQ(event.metadata().getMetadataFromSection("section", "short"), "ok");
    EXPECT_EQ(viaJSON(*event.usage), parse(R"({"system": {"stringCharsTruncated": 8, "stringsTruncated": 3}})"));

    NightjarEvent untouched = eventWith();
    untouched.usage = QVariantMap();
    untouched.truncateStrings(4);
    // Both counters are written even when they are zero, unlike in an event that has no usage.
    EXPECT_EQ(viaJSON(*untouched.usage), parse(R"({"system": {"stringCharsTruncated": 0, "stringsTruncated": 0}})"));
}

// The types come from three places: the error gives "c", its frame "reactnativejs" and the thread
// "cocoa".
TEST(Event, StacktraceTypesAndReleaseStages)
{
    NightjarStackframe js = NightjarStackframe::frameFromJson({{"method", "render"}, {"type", "reactnativejs"}});
    NightjarEvent event = eventWith();
    event.errors.emplace_back("E", "m", ErrorTypeC, std::vector{js});
    event.threads.emplace_back("0", std::nullopt, true, 0, std::nullopt, std::vector<NightjarStackframe>{});
    QStringList types = event.stacktraceTypes();
    // Sorted, since the test is about which types there are and not about their order.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (QStringList{"c", "cocoa", "reactnativejs"}));

    // Replaces the frames and the type of the first error. "flutter" shows that the type may be
    // free text.
    event.attachCustomStacktrace(QVariantList{QVariantMap{{"method", "custom"}}}, "flutter");
    EXPECT_EQ(event.errors[0].typeString(), "flutter");
    ASSERT_EQ(event.errors[0].stacktrace.size(), 1u);
    EXPECT_EQ(event.errors[0].stacktrace[0].method, "custom");

    struct Row {
        QStringList enabled;
        std::optional<QString> stage;
        bool expected;
    };
    // An empty list lets all stages through. A missing stage is compared as an empty text, so it
    // fails against "production" but passes a list that holds the empty text.
    const Row rows[] = {{{}, QString("beta"), true},
                        {{"production"}, QString("production"), true},
                        {{"production"}, QString("beta"), false},
                        {{"production"}, std::nullopt, false},
                        {{""}, std::nullopt, true}};
    for (const Row& row : rows) {
        event.enabledReleaseStages = row.enabled;
        event.releaseStage = row.stage;
        EXPECT_EQ(event.isReleaseStageEnabled(), row.expected) << row.enabled.join(",").toStdString();
    }
}

// The files hold reports as they were written, so they are fixed up first to merge their sections
// and turn times into text. If a file is missing, the empty report gives no event and the ASSERT
// in the test stops there.
QVariantMap fixture(const char* name)
{
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(QString(KESTRIN_TEST_DATA "/") + name);
    EXPECT_TRUE(report) << name;
    return NightjarFixupCrashReport(report.value_or(QVariantMap()));
}

TEST(EventFromCrashReport, TheProbesSegmentationFault)
{
    const std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(fixture("crash_probe-segv.json"));
    ASSERT_TRUE(event);
    const QVariantMap json = viaJSON(event->toJsonWithRedactedKeys({QString("password")}));
    const QVariantMap error = json.value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "SIGSEGV");
    // The sentence is not in the signal itself; it is the diagnosis made from the error and the
    // crashed thread.
    EXPECT_EQ(error.value("message"), "Attempted to dereference null pointer.");
    EXPECT_EQ(json.value("severity"), "error");
    EXPECT_EQ(json.value("unhandled"), true);
    // For a signal, the reason carries the signal's name as an attribute.
    EXPECT_EQ(json.value("severityReason").toMap(),
              parse(R"({"type": "signal", "attributes": {"signalType": "SIGSEGV"}})"));
    // The single thread is folded into the error's stack trace.
    EXPECT_EQ(json.value("threads").toList(), QVariantList());
    const QVariantList frames = error.value("stacktrace").toList();
    // ASSERT, because both frames are read by index next. The innermost function is first and main
    // last.
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].toMap().value("method"), "crashProbeSegv");
    EXPECT_EQ(frames[1].toMap().value("method"), "main");

    const QVariantMap metadata = json.value("metaData").toMap();
    EXPECT_EQ(metadata.value("error").toMap().value("type"), "signal");
    EXPECT_EQ(metadata.value("app").toMap().value("name"), "crash_probe");
    EXPECT_EQ(metadata.value("device").toMap().value("timezone"), "UTC");
    EXPECT_EQ(json.value("app").toMap().value("id"), "crash_probe");
    EXPECT_EQ(json.value("device").toMap().value("id"), "2f5409655ed7c9d1b1ec5dca49ab5d4c4b25d7f7");
    // The report names no user, so the device's identifier stands in as the user's id; it is the
    // same value as the hash below.
    EXPECT_EQ(json.value("user").toMap(), parse(R"({"id": "2f5409655ed7c9d1b1ec5dca49ab5d4c4b25d7f7"})"));
    EXPECT_EQ(event->deviceAppHash, "2f5409655ed7c9d1b1ec5dca49ab5d4c4b25d7f7");
    EXPECT_FALSE(json.contains("session")); // the probe ran without one
}

TEST(EventFromCrashReport, TheProbesUncaughtException)
{
    const std::optional<NightjarEvent> event =
        NightjarEvent::initWithCrashReport(fixture("crash_probe-cpp-exception.json"));
    ASSERT_TRUE(event);
    // The report keeps the mangled name; the event names the type as a handled error would.
    EXPECT_EQ(event->errors[0].errorClass, "std::runtime_error");
    EXPECT_EQ(event->errors[0].errorMessage, "boom");
    const QVariantMap reason = event->toJsonWithRedactedKeys({}).value("severityReason").toMap();
    EXPECT_EQ(reason.value("type"), "unhandledException");
    // Only the kind of reason is given here; there is no signal name to add as an attribute.
    EXPECT_FALSE(reason.contains("attributes"));
}

// The least that still makes an event: a time in text form, as the fixup leaves it, and a named
// signal. The "user" section is added only when a test gives one, so the plain form also covers
// its absence.
QVariantMap minimalReport(const QVariantMap& user = {})
{
    QVariantMap report{{"report", QVariantMap{{"timestamp", "2026-01-02T03:04:05.000Z"}}},
                       {"crash", QVariantMap{{"error", QVariantMap{{"type", "signal"},
                                                                   {"signal", QVariantMap{{"name", "SIGABRT"}}}}}}}};
    if (!user.isEmpty())
        report.insert("user", user);
    return report;
}

TEST(EventFromCrashReport, AMinimalReportReads)
{
    const std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(minimalReport());
    ASSERT_TRUE(event);
    // The signal's name is used twice: as the class of the error and, further down, as the
    // attribute of the reason.
    EXPECT_EQ(event->errors[0].errorClass, "SIGABRT");
    // There are no threads to take frames from, and the event is still made with an empty trace.
    EXPECT_TRUE(event->errors[0].stacktrace.empty());
    EXPECT_TRUE(event->breadcrumbs.empty());
    EXPECT_EQ(event->handledState.attrValue, "SIGABRT");
    EXPECT_EQ(event->toJsonWithRedactedKeys({}).value("user").toMap(), QVariantMap());
}

// Three ways to get no event: an empty report, a stored event that is no dictionary, and a state
// marked as out of memory.
TEST(EventFromCrashReport, ReportsThatGiveNoEvent)
{
    EXPECT_FALSE(NightjarEvent::initWithCrashReport({}));
    EXPECT_FALSE(NightjarEvent::initWithCrashReport(minimalReport({{"event", "not a dictionary"}})));
    EXPECT_FALSE(NightjarEvent::initWithCrashReport(minimalReport({{"state", QVariantMap{{"didOOM", true}}}})));
}

// The session had counted the crash as unhandled. Since the report says it was handled, it moves
// to the other side: handled 3 + 1 = 4, unhandled 1 - 1 = 0.
TEST(EventFromCrashReport, AHandledCrashCountsAsHandledInItsSession)
{
    const std::optional<NightjarEvent> event =
        NightjarEvent::initWithCrashReport(minimalReport({{"unhandled", false},
                                                          {"id", "s1"},
                                                          {"startedAt", "2026-01-02T03:00:00.000Z"},
                                                          {"handledCount", 3},
                                                          {"unhandledCount", 1}}));
    ASSERT_TRUE(event);
    const QVariantMap json = viaJSON(event->toJsonWithRedactedKeys({}));
    EXPECT_EQ(json.value("unhandled"), false);
    // Records that the usual verdict for a crash was changed.
    EXPECT_EQ(json.value("severityReason").toMap().value("unhandledOverridden"), true);
    EXPECT_EQ(json.value("session").toMap().value("events").toMap(), parse(R"({"handled": 4, "unhandled": 0})"));
}

TEST(EventFromCrashReport, TheClientsSections)
{
    // Several values are given in two places with different contents, so the checks show which
    // place wins: the release stage is in the overrides and the config, and breadcrumbs are in the
    // state and directly under the user section.
    const QVariantMap user{
        {"state",
         QVariantMap{
             {"client",
              QVariantMap{{"context", "Unlock"}, {"featureFlags", QVariantList{QVariantMap{{"featureFlag", "sync"}}}}}},
             {"user", QVariantMap{{"id", "u7"}, {"name", "Bo"}}},
             {"crash", QVariantMap{{"breadcrumbs", QVariantList{QVariantMap{{"name", "from state"},
                                                                            {"timestamp", "2026-01-02T03:04:00.000Z"},
                                                                            {"type", "state"}}}}}}}},
        {"breadcrumbs",
         QVariantList{QVariantMap{{"name", "from user"}, {"timestamp", "2026-01-02T03:04:00.000Z"}, {"type", "log"}}}},
        {"metaData", QVariantMap{{"wallet", QVariantMap{{"cards", 3}}}}},
        {"overrides", QVariantMap{{"groupingHash", "g"},
                                  {"releaseStage", "beta"},
                                  {"customStacktraceFrames", QVariantList{QVariantMap{{"method", "f"}}}},
                                  {"customStacktraceType", "flutter"}}},
        {"config", QVariantMap{{"enabledReleaseStages", QVariantList{"production"}},
                               {"releaseStage", "production"},
                               {"appVersion", "4.2"}}},
        {"handledState", QVariantMap{{"unhandled", false},
                                     {"severityReasonType", "log"},
                                     {"originalSeverity", "info"},
                                     {"currentSeverity", "info"},
                                     {"attrKey", "level"},
                                     {"attrValue", "debug"}}},
        {"depth", 2},
        {"thermalState", 2},
        {"_usage", QVariantMap{{"config", QVariantMap{}}}},
        {"extra", QVariantMap{{"shown", true}}},
        {"_hidden", QVariantMap{{"no", 1}}},
        {"scalar", 5}};
    const std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(minimalReport(user));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->context, "Unlock");
    EXPECT_EQ(event->groupingHash, "g");
    // The override "beta" wins over the config's "production". The list of enabled stages comes
    // from the config all the same.
    EXPECT_EQ(event->releaseStage, "beta");
    EXPECT_EQ(event->enabledReleaseStages, QStringList{"production"});
    EXPECT_EQ(event->featureFlags().size(), 1);
    EXPECT_EQ(event->depth, 2u);
    EXPECT_EQ(event->usage, (QVariantMap{{"config", QVariantMap{}}}));
    EXPECT_EQ(event->app().version, "4.2");
    EXPECT_EQ(event->user()->id(), "u7");
    // The breadcrumbs kept in the crash state come before those directly under the user section.
    EXPECT_EQ(messages(*event), QStringList{"from state"});
    // The reason is stored as the text "log" and read back as the matching value, with its
    // attribute.
    EXPECT_EQ(event->handledState.severityReasonType, LogMessage);
    EXPECT_EQ(event->handledState.attrValue, "debug");

    const QVariantMap json = viaJSON(event->toJsonWithRedactedKeys({}));
    // The custom frames and their type replace those of the error, while class and message still
    // come from the signal.
    EXPECT_EQ(json.value("exceptions").toList().value(0).toMap(),
              parse(R"({"stacktrace": [{"method": "f"}], "type": "flutter", "errorClass": "SIGABRT",
                     "message": "The program aborted itself (abort was called)."})"));
    const QVariantMap metadata = json.value("metaData").toMap();
    EXPECT_EQ(metadata.value("wallet").toMap().value("cards"), 3);
    // An unknown dictionary under the user section becomes a metadata section of its own. Names
    // with a leading underscore, plain values and the sections with a meaning of their own do not,
    // as the loop below checks.
    EXPECT_EQ(metadata.value("extra").toMap().value("shown"), true);
    // The number 2 from the report is written as a word.
    EXPECT_EQ(metadata.value("device").toMap().value("thermalState"), "serious");
    for (const char* left : {"_hidden", "scalar", "overrides", "state", "config", "handledState"})
        EXPECT_FALSE(metadata.contains(left)) << left;
    EXPECT_EQ(json.value("severity"), "info");
    // The "unhandled" inside the handled state is false here and does not count. Only the entry
    // directly under the user section changes the verdict, as in the test of the handled crash.
    EXPECT_EQ(json.value("unhandled"), true) << "a crash is unhandled unless the report says otherwise";
}

TEST(EventFromCrashReport, BreadcrumbsComeFromTheFirstPresentPath)
{
    const auto crumbs = [](const char* name) {
        // The number behind the breadcrumb is no dictionary and has to be skipped without losing
        // the breadcrumb before it.
        return QVariantList{QVariantMap{{"name", name}, {"timestamp", "2026-01-02T03:04:00.000Z"}, {"type", "log"}}, 5};
    };
    struct Row {
        QVariantMap user;
        QStringList expected;
    };
    // The rows put the overrides before the out-of-memory state, and that before the crash state.
    // The list under the user section comes after them.
    const Row rows[] = {
        {{{"overrides", QVariantMap{{"breadcrumbs", crumbs("overrides")}}},
          {"state", QVariantMap{{"oom", QVariantMap{{"breadcrumbs", crumbs("oom")}}}}}},
         {"overrides"}},
        {{{"state", QVariantMap{{"oom", QVariantMap{{"breadcrumbs", crumbs("oom")}}},
                                {"crash", QVariantMap{{"breadcrumbs", crumbs("crash")}}}}}},
         {"oom"}},
        {{{"breadcrumbs", crumbs("user")}}, {"user"}},
        // Present but empty still wins over the later paths.
        {{{"overrides", QVariantMap{{"breadcrumbs", QVariantList{}}}}, {"breadcrumbs", crumbs("user")}}, {}},
    };
    for (const Row& row : rows) {
        const std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(minimalReport(row.user));
        ASSERT_TRUE(event);
        // The lists are not joined: only the names from the winning place may appear.
        EXPECT_EQ(messages(*event), row.expected) << row.expected.join(",").toStdString();
    }
}

// A report can hold a whole event in its stored form. The event is then read from there, and the
// signal of the surrounding report does not become its error.
TEST(EventFromCrashReport, AStoredEventInTheReport)
{
    // Written without keys to redact, so the stored event keeps its values as they are.
    QVariantMap stored = goldenEvent().toJsonWithRedactedKeys({});
    // The setter would refuse this text with a warning. On this path the key is taken over without
    // that check.
    stored.insert("apiKey", "stored key, not checked");
    stored.insert("groupingHash", "gh");
    const std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(minimalReport(
        {{"event", stored},
         {"overrides", QVariantMap{{"customStacktraceFrames", QVariantList{}}, {"customStacktraceType", "c"}}}}));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->apiKey(), "stored key, not checked");
    EXPECT_EQ(event->context, "Unlock");
    EXPECT_EQ(event->groupingHash, "gh");
    // The stored event holds two flags, yet none arrive by this way, although reading the same
    // JSON with initWithJson keeps them.
    EXPECT_EQ(event->featureFlags().size(), 0);
    EXPECT_EQ(event->errors[0].errorClass, "WalletError");
    // The list of custom frames is empty but present, which is enough to build this dictionary.
    // Class and message come from the stored event's error.
    EXPECT_EQ(event->customException, (QVariantMap{{"stacktrace", QVariantList{}},
                                                   {"type", "c"},
                                                   {"errorClass", "WalletError"},
                                                   {"message", "The wallet is locked."}}));
}

} // namespace
