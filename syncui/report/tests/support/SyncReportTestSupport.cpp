/*
 * Gives the sync report's tests their common steps: fixed state around each test, stored links to
 * report on, and a report to compare. A test usually makes wallets and locations in the scratch
 * folder, stores them with storeSetUp, calls generate and compares what body leaves of the text.
 * The targetClasses member must know the classes of the stored locations before generate runs,
 * because the report reads the set-up through it.
 */
#include "syncui/report/tests/support/SyncReportTestSupport.h"
#include "CurrentDocuments.h"

#include "appkit/testing/AppTestKit.h"
#include "base/qt/ErrorObject.h"
#include "sync/locations/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/report/SyncReport.h"
#include "syncui/testing/ApplicationState.h"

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

GenerateReportResult SyncReportTest::generate(const QString& openWalletPath, SyncLocationKinds locations) const
{
    // Replaces whatever table the caller put into locations; a test adds classes through the
    // targetClasses member instead.
    locations.targetClasses = targetClasses;
    std::optional<GenerateReportResult> result;
    int calls = 0;
    SyncReport::create(locations)->generate(openWalletPath, CurrentDocuments().recentWalletUrls(),
                                            [&](const GenerateReportResult& done) {
                                                result = done;
                                                ++calls;
                                            });
    // The callback may come during generate or later from the event loop. The count then shows
    // that it came exactly once, and a report that never came is returned as an empty result.
    EXPECT_TRUE(apptesting::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(calls, 1);
    return result.value_or(GenerateReportResult());
}

QString SyncReportTest::body(const QString& report)
{
    const QStringList lines = report.split('\n');
    EXPECT_GT(lines.size(), 5);
    // EXPECT_GT lets the test run on, so this return keeps the indexing below within the list.
    if (lines.size() <= 5)
        return report;
    EXPECT_TRUE(lines[0].startsWith("Sync Report for: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Kestrin for Linux, Version ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" build ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Linux ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(" (kernel ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Distribution: Velmo Software");
    EXPECT_FALSE(lines[4].isEmpty());
    return lines.mid(5).join('\n');
}

QString SyncReportTest::touch(const QString& name)
{
    const QString path = dir.filePath(name);
    // The temporary QFile closes at the end of the statement, leaving an empty file behind.
    EXPECT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << path.toStdString();
    return path;
}

std::shared_ptr<Target> SyncReportTest::folderTarget(const QString& name)
{
    EXPECT_TRUE(QDir(dir.qtPath()).mkpath(name));
    return std::make_shared<FolderTarget>(dir.filePath(name), name);
}

void SyncReportTest::storeSetUp(const std::vector<Link>& links)
{
    // Storing reads no target: the folders' table will do.
    SyncSetup setup{Sync::TargetClassTable()};
    for (const Link& link : links) {
        if (link.walletPath.isEmpty()) {
            setup.targetQuickList().addTarget(link.target);
            continue;
        }
        ErrorObject error;
        WalletTargetLink made =
            setup.walletTargetLinks().createTargetLinkFromTarget(link.target, link.walletPath, nullptr, &error);
        // A failed ASSERT leaves this method at once, so save is not reached and nothing of the
        // set-up is stored by it.
        ASSERT_TRUE(made.target) << error.code();
        ASSERT_EQ(setup.walletTargetLinks().setDirection(link.direction, &made, nullptr), 0);
    }
    setup.save();
}
