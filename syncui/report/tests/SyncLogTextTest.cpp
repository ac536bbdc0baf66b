/*
 * Tests how the HTML sync log becomes the report's closing section. Small hand-written files cover
 * absent and unreadable logs and the handling of markup, and a log written by the sync engine
 * itself shows that the two sides fit together.
 */
#include "syncui/report/SyncLogText.h"
#include "sync/log/Log.h"

#include "base/testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using syncreport::syncLogSection;

namespace {

// ASSERT_TRUE leaves only the function it stands in, so a failed open ends this helper and not the
// test.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(SyncReportLog, MissingEmptyAndUnreadableLogs)
{
    ScratchFolder dir;
    // Without a path there is only the heading, with no remark about a missing log.
    EXPECT_EQ(syncLogSection(QString()), "\nSync Log:\n");
    const QString missing = syncLogSection(dir.filePath("none.html"));
    EXPECT_EQ(missing, QString::fromUtf16(u"\nSync Log:\n\n  No\u00A0Sync\u00A0Log\u00A0available"));
    EXPECT_EQ(missing.count(QChar(0x00A0)), 3);

    const QString latin1 = dir.filePath("latin1.html");
    // The bytes FC and DF are not valid UTF-8. The literal is split because the following "e"
    // would otherwise be read as another hex digit.
    write(latin1, "<p>Gr\xFC\xDF"
                  "e</p>");
    EXPECT_EQ(syncLogSection(latin1), "\nSync Log:\n\n  Error reading Sync Log");

    const QString folder = dir.filePath("a-folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(syncLogSection(folder), "\nSync Log:\n\n  Error reading Sync Log");
}

TEST(SyncReportLog, HtmlBecomesTextWithSeparators)
{
    ScratchFolder dir;
    const QString path = dir.filePath("log.html");
    write(path, "<html><body><p>First run</p><br><br><p>Second &amp; last</p></body></html>");
    const QString text = syncLogSection(path);
    EXPECT_TRUE(text.startsWith("\nSync Log:\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("<p>"));
    // The doubled line break between the runs turns into a row of dashes.
    EXPECT_TRUE(text.contains("First run\n-----\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Second & last")) << text.toStdString();
    EXPECT_FALSE(text.contains("\n\n\n"));
}

TEST(SyncReportLog, TheEnginesLogReadsAsText)
{
    ScratchFolder dir;
    const QString path = dir.filePath("KestrinSyncLog.html");
    {
        // The inner block ends the log object before its file is read.
        Sync::Log log(path.toStdWString().c_str());
        log.beginRun();
        log.logSyncingPair(L"Home & Away.wlt", L"Stick", 0);
        log.endRun();
    }
    const QString text = syncLogSection(path);
    EXPECT_TRUE(text.contains("Home & Away.wlt")) << text.toStdString();
    EXPECT_FALSE(text.contains("&amp;"));
    EXPECT_FALSE(text.contains('<'));
}
