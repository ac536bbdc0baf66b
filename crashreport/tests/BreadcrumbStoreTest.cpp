/*
 * Checks the breadcrumb store through its outputs: the numbered JSON files in a folder, the lists
 * it returns, and the text the crash-time writer produces. Each test builds a store on the
 * fixture's scratch folder, adds crumbs or plants files, then compares messages, which also pins
 * their order. The crash-time writer is given no store, so it reads state that outlives any one of
 * them; tests that count crumbs therefore clear the store first, and the teardown clears it again.
 * File work goes through a shared queue that has to be drained before the folder is listed.
 */
#include "crashreport/client/NightjarBreadcrumbs.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/capture/BreadcrumbBuffer.h"
#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/ReportWriter.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/support/NightjarSerialQueue.h"
#include "crashreport/tests/LogCapture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using crashreporttest::LogCapture;

NightjarBreadcrumb crumb(const QString& message, const QString& stamp = "2026-01-02T03:04:05.000Z")
{
    NightjarBreadcrumb breadcrumb;
    breadcrumb.message = message;
    breadcrumb.setTimestampString(stamp);
    return breadcrumb;
}

QStringList messages(const std::vector<NightjarBreadcrumb>& list)
{
    QStringList names;
    for (const NightjarBreadcrumb& breadcrumb : list)
        names.append(breadcrumb.message);
    return names;
}

int appendText(const char* data, int length, void* userData)
{
    // The chunk comes with its length, so it is appended by count and needs no terminating zero.
    static_cast<std::string*>(userData)->append(data, size_t(length));
    return 0;
}

// What the crash-time writer writes, inside an object, through the report's JSON encoder.
std::string crashTimeText()
{
    std::string out;
    nightjar::JsonEncodeContext encoder;
    nightjar::jsonBeginEncode(&encoder, false, appendText, &out);
    nightjar::jsonBeginObject(&encoder, nullptr);
    // The braces zero the callbacks that are not set below. If writeBreadcrumbs starts to use
    // another one, it must be set here too.
    nightjar::ReportWriter writer{};
    writer.context = &encoder;
    // The lambdas capture nothing; they reach the encoder through the writer's context, so that
    // must be set before writeBreadcrumbs runs.
    writer.beginArray = [](const nightjar::ReportWriter* w, const char* name) {
        nightjar::jsonBeginArray(static_cast<nightjar::JsonEncodeContext*>(w->context), name);
    };
    writer.addJSONElement = [](const nightjar::ReportWriter* w, const char* name, const char* json) {
        nightjar::jsonAddJSONElement(static_cast<nightjar::JsonEncodeContext*>(w->context), name, json,
                                     int(strlen(json)));
    };
    writer.endContainer = [](const nightjar::ReportWriter* w) {
        nightjar::jsonEndContainer(static_cast<nightjar::JsonEncodeContext*>(w->context));
    };
    nightjar::writeBreadcrumbs(&writer);
    nightjar::jsonEndEncode(&encoder);
    return out;
}

class BreadcrumbStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = folder.qtPath() + "/breadcrumbs";
        QDir().mkpath(path);
    }
    void TearDown() override
    {
        // A fresh store on the same folder is enough to empty the list the crash-time writer
        // reads, so no crumbs leak into the next test of this process.
        NightjarBreadcrumbs(configuration, path).removeAllBreadcrumbs();
        // Waits for queued file work to end while the folder still exists; the fixture's members
        // are destroyed after this.
        NightjarFileSystemQueue().sync([] {});
    }
    QStringList files() const
    {
        // The empty job returns once the file work queued before it is done, so the listing
        // doesn't race with pending writes or deletions.
        NightjarFileSystemQueue().sync([] {});
        return QDir(path).entryList(QDir::Files, QDir::Name);
    }

    ScratchFolder folder;
    QString path;
    NightjarConfiguration configuration{std::nullopt};
};

TEST_F(BreadcrumbStore, OnlyTheNewestFilesAndNodesStay)
{
    configuration.setMaxBreadcrumbs(3);
    NightjarBreadcrumbs store(configuration, path);
    store.removeAllBreadcrumbs();
    for (int i = 0; i < 5; ++i)
        store.addBreadcrumb(crumb(QString("crumb %1").arg(i)));
    // Five adds take the numbers 0 to 4; with a limit of 3, files 0 and 1 go, and the next number
    // is 5.
    EXPECT_EQ(files(), (QStringList{"2.json", "3.json", "4.json"}));
    EXPECT_EQ(messages(store.breadcrumbs()), (QStringList{"crumb 2", "crumb 3", "crumb 4"}));
    EXPECT_EQ(store.nextFileNumber(), 5u);
    EXPECT_EQ(messages(store.cachedBreadcrumbs()), (QStringList{"crumb 2", "crumb 3", "crumb 4"}));

    // Text that doesn't parse becomes an empty map, so it fails the comparison of names below
    // instead of dereferencing an empty optional.
    const QVariantMap written =
        NightjarJSONDictionaryFromData(QByteArray::fromStdString(crashTimeText())).value_or(QVariantMap());
    QStringList names;
    for (const QVariant& entry : written.value("breadcrumbs").toList())
        names.append(entry.toMap().value("name").toString());
    EXPECT_EQ(names, (QStringList{"crumb 2", "crumb 3", "crumb 4"}));

    store.removeAllBreadcrumbs();
    EXPECT_TRUE(store.breadcrumbs().empty());
    EXPECT_EQ(store.nextFileNumber(), 0u);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(QDir(path).exists());
    // With no crumbs the writer still gives the array, so a reader finds the key in either case.
    EXPECT_EQ(crashTimeText(), R"({"breadcrumbs":[]})");
}

TEST_F(BreadcrumbStore, ThePreviousRunsFilesAreReadInNumberOrder)
{
    LogCapture log;
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        // The file closes when the lambda returns, so its bytes are written out before the store
        // is built.
        QFile file(path + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto json = [](const char* name) { return NightjarJSONDataFromObject(*crumb(name).objectValue()).value(); };
    // Sorted as text, 10.json would come before 9.json; the expected order, nine then ten, holds
    // only when the names are compared as numbers.
    write("10.json", json("ten"));
    write("9.json", json("nine"));
    write(".hidden.json", json("hidden"));
    write("5.txt", json("text"));
    write("11.json", "{broken");
    write("12.json", R"({"name": "no timestamp"})");
    NightjarBreadcrumbs store(configuration, path);
    EXPECT_EQ(messages(store.cachedBreadcrumbs()), (QStringList{"nine", "ten"}));
    EXPECT_TRUE(log.lines().contains("[Nightjar] [ERROR] Unexpected breadcrumb payload in file 12.json"));
    // Just 11.json fails to parse. 12.json is valid JSON without a timestamp and gets the other
    // message, while the hidden file and the .txt file add no parse error.
    EXPECT_EQ(log.lines().filter("Unable to parse breadcrumb").size(), 1);
}

TEST_F(BreadcrumbStore, WhatIsDroppedAndTheCallbacks)
{
    LogCapture log;
    {
        configuration.setMaxBreadcrumbs(0);
        NightjarBreadcrumbs none(configuration, path);
        none.addBreadcrumb(crumb("dropped"));
        EXPECT_TRUE(none.breadcrumbs().empty());
    }
    configuration.setMaxBreadcrumbs(10);
    int laterCalls = 0;
    // A callback that throws is logged and doesn't refuse the crumb: the callbacks after it still
    // run.
    configuration.addOnBreadcrumbBlock([](NightjarBreadcrumb&) -> bool { throw std::runtime_error("boom"); });
    configuration.addOnBreadcrumbBlock([](NightjarBreadcrumb& breadcrumb) { return breadcrumb.message != "refused"; });
    configuration.addOnBreadcrumbBlock([&laterCalls](NightjarBreadcrumb&) {
        ++laterCalls;
        return true;
    });
    NightjarBreadcrumbs store(configuration, path);
    store.removeAllBreadcrumbs();
    store.addBreadcrumb(crumb(""));             // no message: not valid
    store.addBreadcrumb(crumb("bad", "never")); // no usable timestamp
    store.addBreadcrumb(crumb("refused"));
    store.addBreadcrumb(crumb("kept"));
    EXPECT_EQ(messages(store.breadcrumbs()), QStringList{"kept"});
    EXPECT_EQ(laterCalls, 1) << "a NO skips the rest";
    // Two, for "refused" and "kept": the two invalid crumbs were dropped before any callback ran.
    EXPECT_EQ(log.lines().filter("[Nightjar] [ERROR] Error from onBreadcrumb callback: boom").size(), 2);
}

TEST_F(BreadcrumbStore, TheUpToDateQuery)
{
    NightjarBreadcrumbs store(configuration, path);
    store.removeAllBreadcrumbs();
    store.addBreadcrumb(crumb("before", "2026-01-02T03:04:00.000Z"));
    store.addBreadcrumb(crumb("at", "2026-01-02T03:04:05.000Z"));
    store.addBreadcrumb(crumb("after", "2026-01-02T03:04:06.000Z"));
    // The limit is inclusive: a crumb stamped exactly at the date is returned.
    EXPECT_EQ(
        messages(store.breadcrumbsBeforeDate(NightjarRFC3339DateTool::dateFromString("2026-01-02T03:04:05.000Z"))),
        (QStringList{"before", "at"}));
}

TEST_F(BreadcrumbStore, ManyThreadsAddWhileTheCrashTimeWriterRuns)
{
    constexpr int kThreads = 8;
    constexpr int kAdds = 10000;
    NightjarBreadcrumbs store(configuration, path);
    store.removeAllBreadcrumbs();
    std::atomic<bool> adding = true;
    std::thread writer([&adding] {
        while (adding.load()) {
            const std::string text = crashTimeText();
            // The first test asks whether the text starts with the prefix. When it doesn't, back()
            // isn't evaluated, so empty text is reported without touching a missing character.
            if (text.rfind(R"({"breadcrumbs":[)", 0) != 0 || text.back() != '}')
                ADD_FAILURE() << text.substr(0, 200);
            // Adds that drop the oldest node wait for a pass; leave them room between passes.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kAdds; ++i)
                store.addBreadcrumb(crumb(QString("%1-%2").arg(t).arg(i)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Cleared after the adders are joined, so the writer keeps making passes for as long as an add
    // may be waiting for one.
    adding = false;
    writer.join();
    // 8 threads of 10000 adds give 80000; a number lost or handed out twice under contention would
    // show here.
    EXPECT_EQ(store.nextFileNumber(), uint32_t(kThreads * kAdds));
    EXPECT_EQ(store.breadcrumbs().size(), 100u);
    // The files are the last hundred numbers handed out.
    QStringList expected;
    // Runs from 79900 to 79999. Which thread got which number is not fixed, so file names are
    // compared and messages are not.
    for (int n = kThreads * kAdds - 100; n < kThreads * kAdds; ++n)
        expected.append(QString("%1.json").arg(n));
    expected.sort();
    const QStringList found = files();
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_EQ(found, expected) << found.mid(0, 5).join(",").toStdString();
}

} // namespace
