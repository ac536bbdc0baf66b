#include "AppTestSupport.h"
#include "app/AppController.h"
#include "app/SupportID.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/FakeHTTPServer.h"
#include "crashreport/client/Nightjar.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/support/NightjarJSON.h"
#include "program/NightjarCrashReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace {

using kestrintesting::FakeHTTPServer;

// The crash-reporting service on 127.0.0.1, answering 200 to everything.
class FakeCrashService {
public:
    FakeCrashService() : m_server([](const FakeHTTPServer::Request&) { return FakeHTTPServer::reply(200, "OK", ""); })
    {}
    QString url(const char* path) const { return QString::fromStdString(m_server.url(path)); }
    // The JSON bodies posted to the path.
    QList<QVariantMap> bodies(const std::string& path) const
    {
        QList<QVariantMap> result;
        for (const auto& request : m_server.requests())
            if (request.target == path)
                result
                    << NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap());
        return result;
    }
    QList<QVariantMap> events() const
    {
        QList<QVariantMap> result;
        for (const QVariantMap& body : bodies("/notify"))
            for (const QVariant& event : body.value("events").toList())
                result << event.toMap();
        return result;
    }

private:
    FakeHTTPServer m_server;
};

// Points the reporter (in this process and in the programs it starts) at the service.
class CrashReportingTest : public ::testing::Test {
protected:
    CrashReportingTest()
    {
        const QVariantMap config{
            {"endpoints", QVariantMap{{"notify", service.url("/notify")}, {"sessions", service.url("/sessions")}}}};
        EXPECT_TRUE(NightjarJSONWriteToFileAtomically(config, folder.filePath("nightjar.json")));
        qputenv("KESTRIN_CRASH_CONFIG", folder.filePath("nightjar.json").toUtf8());
    }
    ~CrashReportingTest() override
    {
        qunsetenv("KESTRIN_CRASH_CONFIG");
        UserPreferences::setDisableCrashReporting(false);
    }

    // The program, offscreen, with this test process's home and settings and the test's own data
    // folder: what the reporter stored for one test is not found by the next.
    void startProgram(QProcess& program)
    {
        // The program reads the settings file, which this process writes only after a pause.
        UserPreferences::synchronize();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", programData.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The reporter, not the sanitizer, answers the fault.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0:handle_segv=0");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(KESTRIN_APP_BINARY, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    static void stop(QProcess& program)
    {
        program.kill();
        program.waitForFinished(10000);
    }
    QString reporterFolder() const { return QDir(programData.path()).filePath("com.nightjar.Nightjar"); }

    QTemporaryDir folder;
    QTemporaryDir programData;
    FakeCrashService service;
};

bool hasNoDeviceId(const QVariantMap& payload)
{
    return payload.contains("device") && !payload.value("device").toMap().contains("id");
}

// A widget whose handler of its own events throws, as a faulty event handler would.
class ThrowingWidget : public QWidget {
public:
    int handled = 0;

protected:
    void customEvent(QEvent*) override
    {
        ++handled;
        throw std::runtime_error("thrown from an event handler");
    }
};

} // namespace

TEST_F(CrashReportingTest, TheProgramSendsItsSessionAndAfterASegmentationFaultTheEventWithoutTheDeviceId)
{
    SupportID::saveSupportID(QStringLiteral("123-456-789-012"));
    {
        QProcess program;
        startProgram(program);
        ASSERT_TRUE(apptesting::waitUntil([&] { return !service.bodies("/sessions").isEmpty(); }, 30000));
        // Crashes the way a fault would: the reporter writes its report, the program dies.
        ::kill(pid_t(program.processId()), SIGSEGV);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    }
    const QList<QVariantMap> sessions = service.bodies("/sessions");
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_TRUE(hasNoDeviceId(sessions[0]))
        << NightjarJSONDataFromObject(sessions[0]).value_or(QByteArray()).toStdString();
    EXPECT_TRUE(service.events().isEmpty());

    QProcess again;
    startProgram(again);
    ASSERT_TRUE(apptesting::waitUntil([&] { return !service.events().isEmpty(); }, 30000));
    stop(again);
    const QList<QVariantMap> events = service.events();
    ASSERT_EQ(events.size(), 1);
    const QVariantMap& event = events[0];
    EXPECT_EQ(event.value("exceptions").toList().value(0).toMap().value("errorClass"), "SIGSEGV");
    EXPECT_EQ(event.value("unhandled"), true);
    EXPECT_TRUE(hasNoDeviceId(event)) << NightjarJSONDataFromObject(event).value_or(QByteArray()).toStdString();
    EXPECT_EQ(event.value("user").toMap().value("id"), "123-456-789-012");
    EXPECT_FALSE(event.value("user").toMap().contains("email"));
}

TEST_F(CrashReportingTest, SessionsAreTrackedOnlyWhereTheBuildHasASessionsEndpoint)
{
    const CrashReporterConfiguration application{QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"), QString()};
    EXPECT_TRUE(NightjarCrashReporter::configurationFor(application).autoTrackSessions);
    // The program as built here: no endpoints, so no session is asked for and nothing is logged.
    const QString bare = folder.filePath("bare.json");
    ASSERT_TRUE(NightjarJSONWriteToFileAtomically(QVariantMap{{"apiKey", "7f3c9a01e5d24b8c6a0f1e9d3b72c485"}}, bare));
    qputenv("KESTRIN_CRASH_CONFIG", bare.toUtf8());
    const NightjarConfiguration configuration = NightjarCrashReporter::configurationFor(application);
    EXPECT_FALSE(configuration.sessionURL());
    EXPECT_FALSE(configuration.autoTrackSessions);
}

TEST_F(CrashReportingTest, WithCrashReportingOffNothingIsSentNorStored)
{
    UserPreferences::setDisableCrashReporting(true);
    QProcess program;
    startProgram(program);
    // Nothing can be waited for: give the program the time an enabled start needs to post.
    EXPECT_FALSE(program.waitForFinished(3000));
    stop(program);
    EXPECT_TRUE(service.bodies("/sessions").isEmpty());
    EXPECT_TRUE(service.events().isEmpty());
    EXPECT_FALSE(QDir(reporterFolder()).exists()) << reporterFolder().toStdString();
}

TEST_F(CrashReportingTest, AnExceptionFromAnEventHandlerIsSentAsHandledAndTheEventLoopGoesOn)
{
    NightjarCrashReporter reporter;
    RecordingServices services;
    AppController app(services.shell({.crashReporter = &reporter}), 40000);
    reporter.start({QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"), QStringLiteral("123-456-789-012")});
    ASSERT_TRUE(Nightjar::nightjarStarted());

    ThrowingWidget widget;
    widget.show();
    // Through the event loop, as the program's events arrive.
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    ASSERT_TRUE(apptesting::waitUntil([&] { return !service.events().isEmpty(); }));
    EXPECT_EQ(widget.handled, 1);

    const QVariantMap event = service.events().value(0);
    EXPECT_EQ(event.value("unhandled"), false);
    const QVariantMap error = event.value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("message"), "thrown from an event handler");
    EXPECT_TRUE(hasNoDeviceId(event));
    EXPECT_EQ(event.value("user").toMap().value("id"), "123-456-789-012");

    // The loop still delivers events, to the same handler too.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_TRUE(apptesting::waitUntil([&] { return ran; }));
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    EXPECT_TRUE(apptesting::waitUntil([&] { return widget.handled == 2; }));
    // Its report is sent too; the test ends with no upload under way.
    EXPECT_TRUE(apptesting::waitUntil([&] { return service.events().size() == 2; }));
}

TEST_F(CrashReportingTest, TheProgramNamesItselfInWhatItSendsAndStores)
{
    QProcess program;
    startProgram(program);
    ASSERT_TRUE(apptesting::waitUntil([&] { return !service.bodies("/sessions").isEmpty(); }, 30000));
    stop(program);
    const QVariantMap session = service.bodies("/sessions").value(0);
    const QVariantMap app = session.value("app").toMap();
    EXPECT_EQ(app.value("id").toString(), "com.zoverivir.Kestrin.mac")
        << NightjarJSONDataFromObject(session)->toStdString();
    EXPECT_TRUE(QDir(reporterFolder()).exists("com.zoverivir.Kestrin.mac/v1")) << reporterFolder().toStdString();
}
