/*
 * Runs a session uploader against a scripted HTTP service and checks three outcomes: what was
 * requested, which session files remain on disk, and what was logged. The base fixture supplies
 * the service, configuration, file locations and log that the tests share. Sending goes on after
 * uploadSession() and processStoredSessions() return, so the tests call waitUntilIdle() before
 * they look at the results. A session refused with a retryable status moves to disk, and a later
 * delivery or an explicit pass over the stored files sends it from there.
 */
#include "crashreport/delivery/NightjarSessionUploader.h"

#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/tests/DeliveryTestKit.h"

#include <QDir>
#include <QFile>

namespace {

using crashreporttest::DeliveryTest;

// The fixed start time has whole milliseconds, so its text comes back unchanged in the request
// body that TheRequestCarriesNoCounts compares.
NightjarSession session(const QString& id)
{
    NightjarAppWithState app;
    app.id = "com.kestrin.Kestrin";
    NightjarDeviceWithState device;
    device.osName = "Linux";
    NightjarSession made(id, NightjarRFC3339DateTool::dateFromString("2026-01-02T03:04:05.000Z"),
                         NightjarUser(QString("u1"), std::nullopt, std::nullopt), app, device);
    // Both counts are non-zero on purpose: with zeros, a check that the request omits them could
    // not tell omission from a skipped default.
    made.handledCount = 3;
    made.unhandledCount = 1;
    return made;
}

class SessionUploader : public DeliveryTest {
protected:
    // Takes the first session of each posted body, in the order the service lists them. A body
    // without sessions adds an empty string instead of failing here, so the mismatch shows up in
    // the caller's comparison.
    QStringList sentIds() const
    {
        QStringList ids;
        for (const QVariantMap& body : service.bodies("/sessions"))
            ids.append(body.value("sessions").toList().value(0).toMap().value("id").toString());
        return ids;
    }
    // Sorted by name, so list comparisons do not depend on directory order. A directory that does
    // not exist also gives an empty list.
    QStringList sessionFiles() const { return QDir(locations->sessions()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(SessionUploader, AFailedSessionIsStoredAndSentAfterTheNextDeliveredOne)
{
    NightjarSessionUploader uploader(configuration, NightjarNotifier(), locations);
    // Only the first request gets 429; the ones after it succeed.
    service.script({429});
    uploader.uploadSession(session("s1"));
    ASSERT_TRUE(uploader.waitUntilIdle());
    EXPECT_EQ(sessionFiles(), QStringList{"s1.json"});

    uploader.uploadSession(session("s2"));
    ASSERT_TRUE(uploader.waitUntilIdle());
    // s1 appears twice: first the refused attempt, then the resend from disk. The resend follows
    // s2 because a delivered session is what sets off the pass over stored files.
    EXPECT_EQ(sentIds(), (QStringList{"s1", "s2", "s1"}));
    EXPECT_TRUE(sessionFiles().isEmpty());
    EXPECT_TRUE(log.lines().contains("[Nightjar] [INFO] Sent session s2"));
    EXPECT_TRUE(log.lines().contains(
        "[Nightjar] [WARN] Failed to send sessions: NightjarApiClientErrorDomain 1: Request failed: unacceptable "
        "status code 429 (too many requests)"));
}

TEST_F(SessionUploader, TheRequestCarriesNoCounts)
{
    NightjarSessionUploader uploader(configuration, NightjarNotifier(), locations);
    uploader.uploadSession(session("s1"));
    ASSERT_TRUE(uploader.waitUntilIdle());
    const QVariantMap body = service.bodies("/sessions").at(0);
    // QVariantMap keeps its keys sorted, so the expected names are in alphabetical order.
    EXPECT_EQ(body.keys(), (QStringList{"app", "device", "notifier", "sessions"}));
    // Comparing the whole list is what proves the counts absent, since an extra key in the session
    // map would break equality. The user map holds only the id because the other two user fields
    // were left unset.
    EXPECT_EQ(body.value("sessions").toList(),
              (QVariantList{QVariantMap{
                  {"id", "s1"}, {"startedAt", "2026-01-02T03:04:05.000Z"}, {"user", QVariantMap{{"id", "u1"}}}}}));
    EXPECT_EQ(body.value("app").toMap().value("id"), "com.kestrin.Kestrin");
    const auto requests = service.requests();
    EXPECT_EQ(requests[0].header("Nightjar-Payload-Version"), "1.0");
    EXPECT_EQ(requests[0].header("Nightjar-Api-Key"), crashreporttest::kApiKey.toStdString());
}

TEST_F(SessionUploader, StoredFilesThatAreNotSessionsAreDeletedUnsent)
{
    // One file fails to parse and the other parses but has no id. Both must be removed, or each
    // later pass would meet them again.
    QFile broken(locations->sessions() + "/broken.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    ASSERT_TRUE(NightjarJSONWriteToFileAtomically({{"startedAt", "2026-01-02T03:04:05.000Z"}},
                                                  locations->sessions() + "/noid.json"));
    NightjarSessionUploader uploader(configuration, NightjarNotifier(), locations);
    uploader.processStoredSessions();
    ASSERT_TRUE(uploader.waitUntilIdle());
    EXPECT_TRUE(sessionFiles().isEmpty());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(SessionUploader, TwoPassesAtOnceSendAStoredFileOnce)
{
    NightjarSessionUploader uploader(configuration, NightjarNotifier(), locations);
    uploader.storeSession(session("s1"));
    // Holding the service keeps the first pass's request open while the second pass starts.
    // Without it the first pass could finish and delete the file early, and the test would no
    // longer cover overlapping passes.
    service.hold();
    uploader.processStoredSessions();
    uploader.processStoredSessions();
    service.release();
    ASSERT_TRUE(uploader.waitUntilIdle());
    EXPECT_EQ(sentIds(), QStringList{"s1"});
    EXPECT_TRUE(sessionFiles().isEmpty());
}

TEST_F(SessionUploader, OldAndExcessFilesGo)
{
    configuration.setMaxPersistedSessions(3);
    NightjarSessionUploader uploader(configuration, NightjarNotifier(), locations);
    for (const char* id : {"a", "b", "c", "d"})
        uploader.storeSession(session(id));
    // With a limit of 3, storing the fourth session pushes out a, the first one stored.
    EXPECT_EQ(sessionFiles(), (QStringList{"b.json", "c.json", "d.json"}));

    // The injected clock runs 5184000 seconds (60 days of 86400) plus one minute ahead, so files
    // written a moment ago count as too old. They are deleted without being sent, as the empty
    // request list shows.
    NightjarSessionUploader later(configuration, NightjarNotifier(), locations,
                                  [] { return QDateTime::currentDateTimeUtc().addSecs(5184000 + 60); });
    later.processStoredSessions();
    ASSERT_TRUE(later.waitUntilIdle());
    EXPECT_TRUE(sessionFiles().isEmpty());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(SessionUploader, WithoutKeyOrEndpointNothingIsSent)
{
    // Each row lacks exactly one requirement and names the error line that must result.
    struct Row {
        std::optional<QString> apiKey;
        QString sessions;
        const char* line;
    };
    const Row rows[] = {
        {std::nullopt, service.url("/sessions"),
         "[Nightjar] [ERROR] Cannot send session because no apiKey is configured."},
        {crashreporttest::kApiKey, "", "[Nightjar] [ERROR] Cannot send session because no endpoint is configured."},
    };
    for (const Row& row : rows) {
        NightjarConfiguration lacking(row.apiKey);
        lacking.setEndpointsUnchecked({service.url("/notify"), row.sessions});
        NightjarSessionUploader uploader(lacking, NightjarNotifier(), locations);
        uploader.uploadSession(session("s1"));
        ASSERT_TRUE(uploader.waitUntilIdle());
        EXPECT_TRUE(log.lines().contains(row.line)) << row.line;
        // Unlike the 429 case, a retry could not help while the configuration lacks the key or
        // endpoint, so nothing is kept on disk.
        EXPECT_TRUE(sessionFiles().isEmpty()) << "undeliverable: not stored";
    }
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
