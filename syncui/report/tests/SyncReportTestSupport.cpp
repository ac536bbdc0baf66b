/*
 * Gives the report tests a known start and a blocking way to build a report. The same reset runs
 * before and after each test, so settings and log files do not carry over. generate() turns the
 * asynchronous report into a return value, and body() cuts off the lines that vary by machine and
 * time so that the rest can be compared exactly.
 */
#include "SyncReportTestSupport.h"

#include "app/testing/AppTestKit.h"
#include "base/qt/ErrorObject.h"
#include "sync/SyncSetup.h"
#include "sync/run/SyncMain.h"
#include "syncui/report/SyncReport.h"
#include "syncui/tests/ApplicationState.h"

#include <QDir>
#include <QFile>

#include <optional>

void SyncReportTest::SetUp()
{
    resetApplicationState();
    QFile::remove(SyncMain::logPath());
}

void SyncReportTest::TearDown()
{
    resetApplicationState();
    QFile::remove(SyncMain::logPath());
}

GenerateReportResult SyncReportTest::generate(const QString& openWalletPath)
{
    std::optional<GenerateReportResult> result;
    int calls = 0;
    SyncReport::create()->generate(openWalletPath, [&](const GenerateReportResult& done) {
        result = done;
        ++calls;
    });
    // A wait that fails marks the test as failed but does not stop it; the caller then gets a
    // default result.
    EXPECT_TRUE(apptesting::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(calls, 1);
    return result.value_or(GenerateReportResult());
}

QString SyncReportTest::body(const QString& report)
{
    const QStringList lines = report.split('\n');
    EXPECT_GT(lines.size(), 5);
    // EXPECT_GT does not leave the function, so this check keeps lines[0] to lines[4] in range.
    if (lines.size() <= 5)
        return report;
    EXPECT_TRUE(lines[0].startsWith("Sync Report for: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Kestrin for Linux, Version ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" build ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Linux ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(" (kernel ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Distribution: Velmo Software");
    EXPECT_FALSE(lines[4].isEmpty());
    // The sixth line is blank, so the text returned begins with a line break, as in "\nOpen
    // wallet: ...".
    return lines.mid(5).join('\n');
}

QString SyncReportTest::walletFile(const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

QString SyncReportTest::folder(const QString& name)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

void SyncReportTest::link(SyncSetup& setup, const std::shared_ptr<Target>& target, const QString& walletPath,
                          int32_t direction)
{
    if (direction == 3) {
        setup.targetQuickList().addTarget(target);
        return;
    }
    ErrorObject error;
    WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(target, walletPath, nullptr, &error);
    // ASSERT leaves link() only, not the calling test; it keeps setDirection() from getting a link
    // without a target.
    ASSERT_TRUE(made.target) << error.code();
    ASSERT_EQ(setup.walletTargetLinks().setDirection(direction, &made, nullptr), 0);
}
