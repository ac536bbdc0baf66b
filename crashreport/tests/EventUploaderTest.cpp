/*
 * Drives the event uploader against a scripted service and real files on disk, then checks what
 * was sent, kept, deleted and logged. A typical test stores event files or hands an event over
 * directly, scripts the service's answer, waits for the uploader to go idle and only then looks at
 * the results. The configuration, file locations, service and log come from the shared fixture.
 * Configuration changes are made before the uploader under test is constructed.
 */
#include "crashreport/delivery/NightjarEventUploader.h"

#include "crashreport/reports/NightjarFileCreationDate.h"
#include "crashreport/tests/DeliveryTestKit.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

using crashreporttest::DeliveryTest;

// The padding goes into the metadata, so a test can grow the body byte by byte without touching
// other fields. The error class "E" is what the discardClasses row matches later.
NightjarEvent makeEvent(const QString& context, const QString& padding = {},
                        std::vector<NightjarBreadcrumb> breadcrumbs = {})
{
    NightjarEvent event(NightjarAppWithState(), NightjarDeviceWithState(),
                        NightjarHandledState::handledStateWithSeverityReason(HandledError), NightjarUser(),
                        NightjarMetadata({{"pad", QVariantMap{{"text", padding}}}}), std::move(breadcrumbs),
                        {NightjarError("E", "message", ErrorTypeCocoa, {})}, {}, std::nullopt);
    event.context = context;
    return event;
}

class EventUploader : public DeliveryTest {
protected:
    // The context doubles as the file name, so storing the same context twice reuses one path. A
    // failed write is only an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString storeFile(const QString& context)
    {
        const QString path = locations->events() + "/" + context + ".json";
        EXPECT_TRUE(NightjarJSONWriteToFileAtomically(makeEvent(context).toJsonWithRedactedKeys({}), path));
        return path;
    }
    QStringList eventFiles() const { return QDir(locations->events()).entryList(QDir::Files); }
    // The contexts of the events the service received.
    QStringList sentContexts() const
    {
        QStringList contexts;
        // Takes just the first event of each body. A body without events yields an empty string
        // here instead of an out-of-range access.
        for (const QVariantMap& body : service.bodies("/notify"))
            contexts.append(body.value("events").toList().value(0).toMap().value("context").toString());
        return contexts;
    }
    void scan(NightjarEventUploader& uploader)
    {
        uploader.uploadStoredEvents();
        // Uploads finish asynchronously, so files and requests may be checked only after this
        // wait. A failed ASSERT leaves this helper only, and the calling test carries on.
        ASSERT_TRUE(uploader.waitUntilIdle());
    }
};

TEST_F(EventUploader, AFailedEventIsStoredAndTheNextScanSendsIt)
{
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    // One failure is scripted for the direct upload; the scan's later attempt has to succeed
    // without a scripted answer.
    service.script({500});
    uploader.uploadEvent(makeEvent("first"));
    ASSERT_TRUE(uploader.waitUntilIdle());
    // Must be fatal, since the next line indexes the list.
    ASSERT_EQ(eventFiles().size(), 1);
    EXPECT_TRUE(eventFiles()[0].endsWith(".json"));

    scan(uploader);
    EXPECT_TRUE(eventFiles().isEmpty());
    // The service records the failed attempt too, hence the same context twice.
    EXPECT_EQ(sentContexts(), (QStringList{"first", "first"}));
    const QVariantMap body = service.bodies("/notify").back();
    EXPECT_EQ(body.value("apiKey"), crashreporttest::kApiKey);
    EXPECT_EQ(body.value("payloadVersion"), "4.0");
    EXPECT_EQ(body.value("notifier").toMap().value("name"), NightjarNotifier().name);
    const auto requests = service.requests();
    EXPECT_EQ(requests.back().header("Nightjar-Api-Key"), crashreporttest::kApiKey.toStdString());
    EXPECT_EQ(requests.back().header("Nightjar-Payload-Version"), "4.0");
    EXPECT_EQ(requests.back().header("Nightjar-Stacktrace-Types"), "cocoa");
}

TEST_F(EventUploader, WhatHappensToAStoredFileAfterEachAnswer)
{
    struct Row {
        int status;
        bool kept;
    };
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    // Answers 429, 408 and 500 leave the file for another try, while 400 drops it just as success
    // does, because sending it again would not help.
    for (const Row row : {Row{429, true}, Row{408, true}, Row{500, true}, Row{400, false}, Row{200, false}}) {
        const QString path = storeFile("stored");
        service.script({row.status});
        scan(uploader);
        EXPECT_EQ(QFile::exists(path), row.kept) << row.status;
        // Clears a kept file so that the next row's scan finds only its own.
        QFile::remove(path);
    }
}

TEST_F(EventUploader, AFailedFileOlderThanSixtyDaysIsDeleted)
{
    // The injected clock runs 60 days (60 * 86400 = 5184000 seconds) and one minute ahead, so a
    // file written now already counts as too old.
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations,
                                   [] { return QDateTime::currentDateTimeUtc().addSecs(5184000 + 60); });
    const QString path = storeFile("old");
    // A 500 normally keeps the file, as the table above shows, so its age alone explains the
    // deletion.
    service.script({500});
    scan(uploader);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(EventUploader, TheOldestOfTooManyFilesIsDeletedBeforeAnyUpload)
{
    // Counts 0 to 32 inclusive, which makes 33 files, one more than the 32 expected to be sent.
    for (int i = 0; i <= 32; ++i)
        storeFile(QString::number(i));
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    QStringList sent = sentContexts();
    EXPECT_EQ(sent.size(), 32);
    EXPECT_FALSE(sent.contains("0"));
    EXPECT_EQ(sent.first(), "1") << "oldest first";
}

TEST_F(EventUploader, EventsRejectedBeforeSendingAreDeleted)
{
    struct Row {
        const char* what;
        std::function<void(NightjarConfiguration&)> configure;
        // Expected log line; a row that leaves it empty skips the log check.
        QString line;
    };
    const Row rows[] = {
        {"onSend answers NO",
         [](NightjarConfiguration& c) { c.addOnSendErrorBlock([](NightjarEvent&) { return false; }); },
         {}},
        {"release stage",
         [](NightjarConfiguration& c) {
             c.enabledReleaseStages = QSet<QString>{"production"};
             c.releaseStage = "beta";
         },
         "[Nightjar] [INFO] Discarding event rejected.json because releaseStage not in enabledReleaseStages"},
        {"discarded class", [](NightjarConfiguration& c) { c.discardClasses = {QString("E")}; },
         "[Nightjar] [INFO] Discarding event rejected.json because errorClass \"E\" matches "
         "configuration.discardClasses"},
    };
    for (const Row& row : rows) {
        // Each row gets a fresh configuration so that one rejection rule cannot mask the next. The
        // endpoints are copied so that an event slipping through would reach the service and fail
        // the final check.
        NightjarConfiguration rejecting(crashreporttest::kApiKey);
        rejecting.setEndpoints(configuration.endpoints());
        row.configure(rejecting);
        const QString path = storeFile("rejected");
        NightjarEventUploader uploader(rejecting, NightjarNotifier(), locations);
        scan(uploader);
        EXPECT_FALSE(QFile::exists(path)) << row.what;
        if (!row.line.isEmpty()) {
            EXPECT_TRUE(log.lines().contains(row.line)) << row.what << "\n" << log.lines().join("\n").toStdString();
        }
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(EventUploader, AThrowingOnSendBlockIsLoggedAndTheEventGoes)
{
    // The explicit return type is needed, as a body that only throws would deduce void. The second
    // block shows that later callbacks still run after the exception and that their edits reach
    // the payload.
    configuration.addOnSendErrorBlock([](NightjarEvent&) -> bool { throw std::runtime_error("callback broke"); });
    configuration.addOnSendErrorBlock([](NightjarEvent& event) {
        event.context = "changed";
        return true;
    });
    storeFile("stored");
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    EXPECT_EQ(sentContexts(), QStringList{"changed"});
    EXPECT_TRUE(
        log.lines().contains("[Nightjar] [ERROR] Ignoring exception thrown by onSend callback: callback broke"));
}

TEST_F(EventUploader, WithoutANotifyURLTheFileIsKept)
{
    configuration.setEndpointsUnchecked({"", ""});
    const QString path = storeFile("kept");
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(log.lines().contains("[Nightjar] [ERROR] Could not upload event kept.json because notifyURL was nil"));
}

TEST_F(EventUploader, CrashStateFilesAreNeverSent)
{
    // Lies in the crash reports directory, not the events directory, and has to survive a scan
    // untouched.
    const QString state = locations->crashReports() + "/crash_probe-CrashState.json";
    ASSERT_TRUE(NightjarJSONWriteToFileAtomically({{"crashedLastLaunch", true}}, state));
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    EXPECT_TRUE(QFile::exists(state));
    EXPECT_TRUE(service.requests().empty());
}

std::vector<NightjarBreadcrumb> breadcrumbs()
{
    std::vector<NightjarBreadcrumb> list;
    for (int i = 0; i < 5; ++i) {
        NightjarBreadcrumb crumb;
        crumb.message = QString("breadcrumb %1").arg(i);
        // All five share one timestamp, so only their position in the list tells older from newer.
        crumb.setTimestampString("2026-01-02T03:04:05.000Z");
        crumb.metadata = {{"detail", QString(120, QChar('d'))}};
        list.push_back(crumb);
    }
    return list;
}

TEST_F(EventUploader, ABodyOverTheLimitLosesItsOldestBreadcrumbs)
{
    // Lets the padding of nearly a million characters through without being shortened, which would
    // spoil the size arithmetic.
    configuration.maxStringValueLength = 2000000;
    // The body of an event padded to the given length, as the uploader writes it.
    const auto bodySize = [](const QString& padding) {
        const QVariantMap body{
            {"apiKey", crashreporttest::kApiKey},
            {"events",
             QVariantList{makeEvent("big", padding, breadcrumbs()).toJsonWithRedactedKeys({QString("password")})}},
            {"notifier", NightjarNotifier().toDict()},
            {"payloadVersion", "4.0"}};
        return NightjarJSONDataFromObject(body)->size();
    };
    // Size with no padding. Each 'p' adds exactly one byte to the JSON, so target - base
    // characters give a body of exactly the target size.
    const qsizetype base = bodySize({});
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    // The largest body that goes out unchanged, then one a single byte over. Waiting inside the
    // loop keeps the requests in this order.
    for (const qsizetype target : {qsizetype(1000000), qsizetype(1000001)}) {
        const QString padding(target - base, QChar('p'));
        ASSERT_EQ(bodySize(padding), target);
        uploader.uploadEvent(makeEvent("big", padding, breadcrumbs()));
        ASSERT_TRUE(uploader.waitUntilIdle());
    }
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body.size(), 1000000u);
    const QStringList unchanged = [&] {
        QStringList names;
        for (const QVariant& crumb :
             service.bodies("/notify")[0].value("events").toList()[0].toMap().value("breadcrumbs").toList())
            names.append(crumb.toMap().value("name").toString());
        return names;
    }();
    EXPECT_EQ(unchanged.size(), 5);
    // Each breadcrumb is about 190 bytes: 301 bytes take two of them.
    const QVariantList trimmed =
        service.bodies("/notify")[1].value("events").toList()[0].toMap().value("breadcrumbs").toList();
    // Five breadcrumbs become four: "breadcrumb 0" is gone, the place of "breadcrumb 1" holds the
    // notice, and 2, 3 and 4 follow.
    ASSERT_EQ(trimmed.size(), 4);
    EXPECT_EQ(trimmed[0].toMap().value("name"), "Removed, along with 1 older breadcrumb, to reduce payload size");
    EXPECT_EQ(trimmed[1].toMap().value("name"), "breadcrumb 2");
    EXPECT_LT(requests[1].body.size(), 1000000u);
}

TEST_F(EventUploader, TheLatestStoredEventAlone)
{
    const QString older = storeFile("older");
    // File times come from a coarse kernel clock: store the newer one until its time is later.
    QString newest = storeFile("newest");
    // Equal times must also retry, since a tie would leave it open which file is the latest.
    while (NightjarFileCreationDate(newest) <= NightjarFileCreationDate(older)) {
        QThread::msleep(2);
        QFile::remove(newest);
        newest = storeFile("newest");
    }
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    bool done = false;
    // The flag is captured by reference, so the wait below has to finish before it goes out of
    // scope.
    uploader.uploadLatestStoredEvent([&done] { done = true; });
    ASSERT_TRUE(uploader.waitUntilIdle());
    EXPECT_TRUE(done);
    EXPECT_EQ(sentContexts(), QStringList{"newest"});
    EXPECT_EQ(eventFiles(), QStringList{"older.json"});
}

TEST_F(EventUploader, TooManyOutstandingUploadsDropTheNewOne)
{
    configuration.setMaxPersistedEvents(2);
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    // Holding the answers keeps "a" and "b" outstanding, which fills the limit of 2 when "c"
    // arrives.
    service.hold();
    uploader.uploadEvent(makeEvent("a"));
    uploader.uploadEvent(makeEvent("b"));
    bool called = false;
    uploader.uploadEvent(makeEvent("c"), [&called] { called = true; });
    // Checked without waiting: the completion of a dropped event has to run before uploadEvent
    // returns, even though the other uploads are still held.
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.lines().contains("[Nightjar] [WARN] Dropping notification, 2 outstanding requests"));
    // Has to come before the wait, because held uploads keep the uploader from going idle.
    service.release();
    ASSERT_TRUE(uploader.waitUntilIdle());
    EXPECT_EQ(sentContexts(), (QStringList{"a", "b"}));
}

} // namespace
