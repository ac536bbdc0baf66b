/*
 * Runs the uploader on crash report files in a scratch folder, against a fake service on the same
 * machine. A test writes its files, scan() lets the uploader work through them and waits for it
 * and the internal error reporter, and then the test checks which files are gone and what arrived.
 * Events for the program's crashes go to "/notify", while trouble with the reports themselves goes
 * to "/internal". The reporter sits in a process-wide slot, so it is set for each test of the
 * fixture and taken out afterwards.
 */
#include "crashreport/delivery/NightjarEventUploader.h"
#include "crashreport/delivery/NightjarInternalErrorReporter.h"

#include "crashreport/tests/DeliveryTestKit.h"

#include <QDir>
#include <QFile>

namespace {

using crashreporttest::DeliveryTest;

// Crash reports in the reports folder, with the internal error reporter sending to the same
// service's "/internal".
class CrashReportUpload : public DeliveryTest {
protected:
    void SetUp() override
    {
        // Has to run first: it creates the file locations that writeReport uses and the
        // configuration that the uploaders get.
        DeliveryTest::SetUp();
        reporter = std::make_shared<NightjarInternalErrorReporter>(crashreporttest::kApiKey, service.url("/internal"));
        // The fixture keeps its own reference as well, because scan() has to wait on the reporter.
        nightjarSetSharedInternalErrorReporter(reporter);
    }
    // The reporter points at this test's service, which goes away with the fixture, so it must not
    // stay in the shared slot.
    void TearDown() override { nightjarSetSharedInternalErrorReporter(nullptr); }

    // Returns the path so that a test can check later whether the file was deleted. The bytes are
    // certain to be on disk only once the QFile is closed, which happens as this function returns,
    // before any scan.
    QString writeReport(const QString& name, const QByteArray& bytes)
    {
        const QString path = locations->crashReports() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray fixture(const char* name)
    {
        QFile file(QString(KESTRIN_TEST_DATA "/") + name);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The uploader has to be idle first, because reading the files is what produces internal
    // errors. Waiting for the reporter first could end before an error was handed to it. A failed
    // ASSERT here leaves only this helper, and the calling test goes on to its own checks.
    void scan(NightjarEventUploader& uploader)
    {
        uploader.uploadStoredEvents();
        ASSERT_TRUE(uploader.waitUntilIdle());
        ASSERT_TRUE(reporter->waitUntilSent());
    }
    // If nothing arrived the result is an empty dictionary, so the checks that follow fail with a
    // readable message and do not read past the end of the vector.
    QVariantMap firstEvent(const char* path) const
    {
        const std::vector<QVariantMap> bodies = service.bodies(path);
        return bodies.empty() ? QVariantMap() : bodies[0].value("events").toList().value(0).toMap();
    }

    std::shared_ptr<NightjarInternalErrorReporter> reporter;
};

TEST_F(CrashReportUpload, TheProbesReportIsSentAsAnEventAndDeleted)
{
    const QString path =
        writeReport("CrashReport-6BCC3C62-F0C3-49CD-B2B1-D80923214086.json", fixture("crash_probe-segv.json"));
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    EXPECT_FALSE(QFile::exists(path));
    const QVariantMap event = firstEvent("/notify");
    EXPECT_EQ(event.value("exceptions").toList().value(0).toMap().value("errorClass"), "SIGSEGV");
    EXPECT_EQ(event.value("app").toMap().value("type"), "linux") << "the configuration's app type";
    // A report that reads well causes no internal error.
    EXPECT_TRUE(service.bodies("/internal").empty());
}

// Each row writes one damaged report, scans, and expects the file gone and exactly one more
// diagnostic event. Deleting matters: a report that cannot be read would otherwise be tried again
// at each scan.
TEST_F(CrashReportUpload, BadReportsAreReportedAsDiagnosticsAndDeleted)
{
    QByteArray cut = fixture("crash_probe-segv.json");
    // Removes the rest of the report from the error's address onwards, so the name of the signal
    // is not in it and there is no crash to send.
    cut.truncate(cut.indexOf("\"address\":0"));
    struct Row {
        QByteArray bytes;
        // The error class tells the two groups apart: a report that was never written far enough,
        // and bytes that are not a usable report. The row with the broken "id" carries the end
        // marker, so it does not pass for a cut report and fails in the parser. The last row is
        // valid JSON, but no event can be made from it.
        const char* errorClass;
        const char* context;
        QStringList keys;
    };
    // A report that holds nothing of its crash says so; one that is no report of ours is invalid.
    const Row rows[] = {
        {"", "Crash report not written", "nothing reached its file", {}},
        {QByteArray(4096, '\0'), "Crash report not written", "nothing reached its file", {}},
        {cut, "Crash report not written", "it was cut short before it named the crash", {}},
        {"[1]", "Invalid crash report", "Does not start with \"{\"", {}},
        {"{\"report\":{\"id\":},\"end_of_report\":true}", "Invalid crash report", "JSON parsing error", {"report"}},
        {"{\"user\":{\"state\":{\"didOOM\":true}}}", "Invalid crash report", "Invalid JSON payload", {}},
    };
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    // The service keeps the bodies of the earlier rows, so the expected count grows by one with
    // each row and the newest body is the last.
    size_t reports = 0;
    for (const Row& row : rows) {
        // The rows can share one file name because each scan has to delete the file before the
        // next row writes it.
        const QString path = writeReport("CrashReport-bad.json", row.bytes);
        scan(uploader);
        EXPECT_FALSE(QFile::exists(path)) << row.context;
        const auto bodies = service.bodies("/internal");
        // ASSERT, because back() on an empty vector is undefined.
        ASSERT_EQ(bodies.size(), ++reports) << row.context;
        const QVariantMap event = bodies.back().value("events").toList().value(0).toMap();
        EXPECT_EQ(event.value("exceptions").toList().value(0).toMap().value("errorClass"), row.errorClass);
        EXPECT_EQ(event.value("context"), row.context);
        const QVariantMap diagnostics = event.value("metaData").toMap().value("NightjarDiagnostics").toMap();
        EXPECT_EQ(diagnostics.value("fileName"), "CrashReport-bad.json");
        EXPECT_EQ(diagnostics.value("apiKey"), crashreporttest::kApiKey);
        EXPECT_EQ(diagnostics.value("keys").toStringList(), row.keys) << row.context;
        EXPECT_FALSE(event.value("device").toMap().contains("id")) << "no device identifier leaves the machine";
    }
    const auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("Nightjar-Internal-Error"), "nightjar-cocoa");
    // The key is not sent as a header with internal errors; it appears among the diagnostics, as
    // checked above.
    EXPECT_EQ(requests.back().headerCount("Nightjar-Api-Key"), 0u);
    // None of these reports may reach the users' events as a crash.
    EXPECT_TRUE(service.bodies("/notify").empty());
}

// Cut where the writer flushes on purpose, right after the error: the report ends with a closing
// brace, but not with the end marker, and is completed as any cut report (this one, of a writer
// that put no marker yet, too).
TEST_F(CrashReportUpload, AReportCutRightAfterItsErrorIsCompletedAndSent)
{
    QByteArray cut = fixture("crash_probe-segv.json");
    cut.truncate(cut.indexOf(",\"threads\":"));
    // Checks the fixture and not the uploader: if its entries came in another order, the cut would
    // fall elsewhere and the test would no longer cover this case.
    ASSERT_TRUE(cut.endsWith("\"type\":\"signal\"}"));
    const QString path = writeReport("CrashReport-cut.json", cut);
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    EXPECT_FALSE(QFile::exists(path));
    const QVariantMap error = firstEvent("/notify").value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "SIGSEGV");
    // The error was written whole, with its address, so the cause can still be told although the
    // threads are missing.
    EXPECT_EQ(error.value("message"), "Attempted to dereference null pointer.");
    // Two things leave the machine: the completed crash as an event, and a diagnostic saying that
    // the report had to be completed.
    const QVariantMap ownError = firstEvent("/internal");
    EXPECT_EQ(ownError.value("exceptions").toList().value(0).toMap().value("errorClass"), "Invalid crash report");
    EXPECT_EQ(ownError.value("context"), "Does not end with its end marker");
}

TEST_F(CrashReportUpload, AReportThatVanishedIsNeitherReportedNorDeleted)
{
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    bool done = false;
    // The file was never created. The completion still has to be called, since a caller waiting
    // for it would otherwise wait for good.
    uploader.uploadCrashReportWithFile(locations->crashReports() + "/CrashReport-gone.json", [&done] { done = true; });
    ASSERT_TRUE(uploader.waitUntilIdle());
    ASSERT_TRUE(reporter->waitUntilSent());
    EXPECT_TRUE(done);
    // A file that is gone is no error: neither an event nor a diagnostic is sent.
    EXPECT_TRUE(service.requests().empty());
}

// The two files share the "A" in their names: the recrash report tells of a crash inside the crash
// handler, and the standard report of the same crash stops after its first key, so nothing can be
// saved from it.
TEST_F(CrashReportUpload, ARecrashIsSentOnceAndItsUnparsableTwinDeleted)
{
    const QByteArray recrash = R"({"report":{"type":"minimal","id":"A"},
        "crash":{"error":{"type":"signal","signal":{"name":"SIGSEGV"}},
                 "crashed_thread":{"backtrace":{"contents":[]}}}})";
    const QString recrashPath = writeReport("RecrashReport-A.json", recrash);
    const QString twin = writeReport("CrashReport-A.json", "{\"report\":");
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    // The second scan must find nothing left, which the count of one internal event below
    // confirms.
    scan(uploader);
    EXPECT_FALSE(QFile::exists(recrashPath));
    EXPECT_FALSE(QFile::exists(twin));
    ASSERT_EQ(service.bodies("/internal").size(), 1u);
    const QVariantMap event = firstEvent("/internal");
    const QVariantMap error = event.value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "Crash handler crashed");
    // The message is the signal that hit the handler, while the class says that it was the handler
    // that crashed.
    EXPECT_EQ(error.value("message"), "SIGSEGV");
    EXPECT_EQ(event.value("severityReason").toMap().value("type"), "signal");
    EXPECT_EQ(event.value("unhandled"), true);
    // The twin is deleted with a log line and without a diagnostic of its own; the recrash event
    // already covers it.
    EXPECT_TRUE(log.lines().contains("[Nightjar] [INFO] Deleting unparsable CrashReport-A.json"));
    EXPECT_TRUE(service.bodies("/notify").empty());
}

// The crash inside the handler cut the standard report after its error (what was buffered after
// that never reached the file, the reserved room's NULs follow): its crash is still sent.
TEST_F(CrashReportUpload, ARecrashsTwinThatNamesItsCrashIsCompletedAndSent)
{
    writeReport("RecrashReport-B.json", R"({"report":{"type":"minimal","id":"B"},
        "crash":{"error":{"type":"signal","signal":{"name":"SIGSEGV"}}},"end_of_report":true})");
    QByteArray cut = fixture("crash_probe-segv.json");
    cut.truncate(cut.indexOf(",\"threads\":"));
    // The text ends right after the error and 4096 NUL bytes follow, so the padding has to be
    // ignored before the report can be completed.
    const QString twin = writeReport("CrashReport-B.json", cut + QByteArray(4096, '\0'));
    NightjarEventUploader uploader(configuration, NightjarNotifier(), locations);
    scan(uploader);
    EXPECT_FALSE(QFile::exists(twin));
    // Unlike the twin in the test above, this one names its crash and must not be thrown away.
    EXPECT_FALSE(log.lines().contains("[Nightjar] [INFO] Deleting unparsable CrashReport-B.json"));
    const QVariantMap error = firstEvent("/notify").value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "SIGSEGV");
    // Two internal events are expected here: one for the crash of the handler and one for the cut
    // twin.
    QStringList ownErrors;
    for (const QVariantMap& body : service.bodies("/internal"))
        ownErrors.append(body.value("events")
                             .toList()
                             .value(0)
                             .toMap()
                             .value("exceptions")
                             .toList()
                             .value(0)
                             .toMap()
                             .value("errorClass")
                             .toString());
    // Sorted so that the check does not depend on which of the two arrived first.
    ownErrors.sort();
    EXPECT_EQ(ownErrors, (QStringList{"Crash handler crashed", "Invalid crash report"}));
}

TEST_F(CrashReportUpload, ARecrashReportOfAStandardReportSendsNothing)
{
    // Only a report of type "minimal" describes a crash in the handler, so a standard one passed
    // here is ignored.
    reporter->reportRecrash({{"report", QVariantMap{{"type", "standard"}}}});
    ASSERT_TRUE(reporter->waitUntilSent());
    EXPECT_TRUE(service.requests().empty());
}

TEST(InternalErrorReporter, ReportsMadeBeforeTheReporterExistWaitAndOnlyTheLastRuns)
{
    // Blocks wait only while the slot is empty. This test does not use the fixture, so it empties
    // the slot itself, here and at the end.
    nightjarSetSharedInternalErrorReporter(nullptr);
    crashreporttest::FakeService service;
    nightjarPerformWithInternalErrorReporter(
        [](NightjarInternalErrorReporting& reporter) { reporter.reportErrorWithClass("First", "c1", "m1", {}); });
    // There is room for one waiting block: this one replaces the first, which then never runs.
    nightjarPerformWithInternalErrorReporter([](NightjarInternalErrorReporting& reporter) {
        reporter.reportErrorWithClass("Second", "c2", "m2", {{"detail", 1}});
    });
    EXPECT_TRUE(service.requests().empty());
    auto reporter = std::make_shared<NightjarInternalErrorReporter>(crashreporttest::kApiKey, service.url("/internal"));
    // Setting the reporter is what runs the waiting block.
    nightjarSetSharedInternalErrorReporter(reporter);
    ASSERT_TRUE(reporter->waitUntilSent());
    const auto bodies = service.bodies("/internal");
    // One body and not two shows that the first block was dropped and not merely delayed.
    ASSERT_EQ(bodies.size(), 1u);
    const QVariantMap event = bodies[0].value("events").toList().value(0).toMap();
    EXPECT_EQ(event.value("exceptions").toList().value(0).toMap().value("errorClass"), "Second");
    EXPECT_EQ(event.value("context"), "c2");
    EXPECT_EQ(event.value("severityReason").toMap().value("type"), "handledError");
    // The caller's entries are kept and the API key is added to them.
    EXPECT_EQ(event.value("metaData").toMap().value("NightjarDiagnostics").toMap(),
              (QVariantMap{{"detail", 1}, {"apiKey", crashreporttest::kApiKey}}));
    EXPECT_EQ(bodies[0].value("payloadVersion"), "4.0");
    nightjarSetSharedInternalErrorReporter(nullptr);
}

} // namespace
