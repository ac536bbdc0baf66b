/*
 * Takes one sample session through each form it can be stored in and compares what comes back: its
 * own JSON, the shorter event JSON, the run context and a crash report. The last two depend on
 * process state, so they run in child processes, where NightjarRunContextInit has to come before
 * NightjarSessionUpdateRunContext. The precision expected of the start time differs between the
 * forms.
 */
#include "crashreport/model/NightjarSession.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/ReportWriter.h"
#include "crashreport/capture/SessionCrashReport.h"
#include "crashreport/model/NightjarRunContext.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/ChildProcess.h"

#include <QDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The 123 milliseconds reveal any form that cuts the time to whole seconds.
const QDateTime kStart(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);

NightjarSession sampleSession()
{
    NightjarSession session("0A1B2C3D-0000-4000-8000-00000000ABCD", kStart, NightjarUser(), NightjarAppWithState(),
                            NightjarDeviceWithState());
    session.handledCount = 2;
    session.app.isLaunching = false; // stored apps always read back with it
    return session;
}

TEST(Session, StoredJson)
{
    const NightjarSession session = sampleSession();
    const QVariantMap json = session.toJson();
    // QVariantMap keeps its keys sorted, hence the alphabetical list.
    EXPECT_EQ(json.keys(), (QStringList{"app", "device", "handledCount", "id", "startedAt", "unhandledCount", "user"}));
    EXPECT_EQ(json.value("user").toMap(), QVariantMap{});
    EXPECT_EQ(json.value("startedAt"), "2024-05-06T07:08:09.123Z");
    const auto back = NightjarSession::fromJson(*NightjarJSONDictionaryFromData(*NightjarJSONDataFromObject(json)));
    ASSERT_TRUE(back);
    // Comparing serialised text covers the nested app and device data as well.
    EXPECT_EQ(NightjarJSONDataFromObject(back->toJson())->toStdString(),
              NightjarJSONDataFromObject(json)->toStdString());
    QVariantMap bad = json;
    bad.insert("startedAt", "yesterday");
    EXPECT_FALSE(NightjarSession::fromJson(bad));

    // Copying a session resets the stopped flag but keeps the counts.
    NightjarSession stopped = session;
    stopped.stopped = true;
    const NightjarSession copy = stopped;
    EXPECT_FALSE(copy.stopped);
    EXPECT_EQ(copy.handledCount, 2u);
}

TEST(Session, EventJson)
{
    const QVariantMap json = NightjarSessionToEventJson(sampleSession());
    EXPECT_EQ(json.value("events").toMap(), (QVariantMap{{"handled", 2}, {"unhandled", 0}}));
    const auto back = NightjarSessionFromEventJson(json, {}, {}, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->startedAt, kStart);
    EXPECT_FALSE(NightjarSessionFromEventJson(QVariant("not a dictionary"), {}, {}, {}));
}

TEST(Session, ThroughTheRunContextToTheNextLaunch)
{
    ScratchFolder folder;
    const QString path = folder.qtPath() + "/run_context";
    const pid_t child = fork();
    if (child == 0) {
        NightjarRunContextInit(path);
        NightjarSessionUpdateRunContext(sampleSession());
        // Killed straight after the update, so the session has to be in the file already.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // This child never sets a session itself, so the one it finds must stem from the killed run's
    // record.
    EXPECT_TRUE(crashreporttest::passesInChild([&] {
        NightjarRunContextInit(path);
        const auto session = NightjarSessionFromRunContext({}, {}, {});
        return session && session->id == sampleSession().id && session->startedAt == kStart &&
               session->handledCount == 2 && session->unhandledCount == 0;
    }));
}

TEST(Session, WrittenIntoACrashReportAndReadBack)
{
    ScratchFolder folder;
    const QString path = folder.qtPath() + "/CrashReport-session.json";
    EXPECT_TRUE(crashreporttest::passesInChild([&] {
        NightjarRunContextInit(folder.qtPath() + "/run_context");
        NightjarSessionUpdateRunContext(sampleSession());
        nightjar::CrashContext* context = nightjar::captureGetContext();
        nightjar::captureSetContextText(&context->crashID, "X");
        // Has to be set before the report is written, because this callback adds the session to
        // it.
        context->onCrashNotify = NightjarSessionWriteCrashReport;
        nightjar::writeStandardReport(context, path.toUtf8().constData());
        return true;
    }));
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(path);
    ASSERT_TRUE(report);
    // The crash reader moves "user_atcrash" to "user".
    QVariantMap read = *report;
    // Repeats the crash reader's move by hand, since the report is read here as plain JSON.
    read.insert("user", report->value("user_atcrash"));
    const auto session = NightjarSessionFromCrashReport(read, {}, {}, {});
    ASSERT_TRUE(session);
    EXPECT_EQ(session->id, sampleSession().id);
    EXPECT_EQ(session->handledCount, 2u);
    EXPECT_EQ(session->unhandledCount, 1u); // the crash being written
    // Allows a millisecond of rounding, unlike the run context test above, which expects the exact
    // time.
    EXPECT_LE(std::abs(session->startedAt.msecsTo(kStart)), 1);

    // A start time of 0 is valid, so zero must not be taken for a missing value. The boolean is
    // refused even though QVariant could convert it to a number, which means the type itself has
    // to be checked.
    EXPECT_TRUE(NightjarSessionFromCrashReport({{"user", QVariantMap{{"id", "s"}, {"startedAt", 0}}}}, {}, {}, {}));
    EXPECT_FALSE(NightjarSessionFromCrashReport({{"user", QVariantMap{{"id", "s"}, {"startedAt", true}}}}, {}, {}, {}));
}

} // namespace
