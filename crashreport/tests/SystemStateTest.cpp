/*
 * Checks the JSON that NightjarSystemState keeps for a launch: what is on disk after construction,
 * how a later object on the same path receives it as the last launch's state, what a corrupt file
 * leads to, and that quick changes share a write. The tests use paths inside a scratch folder and
 * read the result back through file(), which waits for the file system queue first. A second state
 * built on the same path stands for the next launch.
 */
#include "crashreport/client/NightjarSystemState.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarSerialQueue.h"
#include "crashreport/tests/LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using crashreporttest::LogCapture;

class SystemState : public ::testing::Test {
protected:
    QVariantMap file() const
    {
        // Changes are written on the queue, so an empty synchronous block returns only after the
        // writes queued before it. Without it the read could see an older state.
        NightjarFileSystemQueue().sync([] {});
        return NightjarJSONDictionaryFromFile(path).value_or(QVariantMap());
    }
    ScratchFolder folder;
    // Must stay below folder: members are initialised in order of declaration, and this one reads
    // folder.
    QString path = folder.qtPath() + "/system_state.json";
    NightjarConfiguration configuration{std::nullopt};
};

TEST_F(SystemState, TheFileHoldsTheLaunchsFacts)
{
    NightjarSystemState state(configuration, path, NightjarBundleInfo());
    const QVariantMap written = file();
    // QVariantMap keeps its keys sorted, so the expected lists are alphabetical. There is no
    // "internal" entry until a value such as the crash count is set.
    EXPECT_EQ(written.keys(), (QStringList{"app", "device"}));
    EXPECT_EQ(written.value("app").toMap().keys(), (QStringList{"binaryArch", "bundleVersion", "id", "machoUUID",
                                                                "name", "releaseStage", "type", "version"}));
    EXPECT_EQ(written.value("app").toMap().value("type"), "linux");
    EXPECT_EQ(written.value("app").toMap().value("releaseStage"), "production");
    EXPECT_EQ(written.value("device").toMap().keys(),
              (QStringList{"id", "jailbroken", "locale", "model", "modelNumber", "osBuild", "osName", "osVersion",
                           "runtimeVersions", "simulator", "totalMemory", "wordSize"}));
    EXPECT_EQ(written.value("device").toMap().value("wordSize"), 64);
    EXPECT_EQ(written.value("device").toMap().value("runtimeVersions").toMap().keys(),
              (QStringList{"clangVersion", "osBuild"}));
    EXPECT_TRUE(state.lastLaunchState().isEmpty());

    state.setConsecutiveLaunchCrashes(2);
    state.setCodeBundleId("bundle-7");
    EXPECT_EQ(file().value("internal").toMap().value("consecutiveLaunchCrashes"), 2);
    EXPECT_EQ(file().value("app").toMap().value("codeBundleId"), "bundle-7");

    // The file() calls above have drained the queue, so the count of 2 and the bundle id are on
    // disk before this constructor reads them and writes its own state over them.
    NightjarSystemState next(configuration, path, NightjarBundleInfo());
    EXPECT_EQ(next.consecutiveLaunchCrashes(), 2u);
    EXPECT_EQ(next.lastLaunchState().value("app").toMap().value("codeBundleId"), "bundle-7");
    EXPECT_FALSE(file().contains("internal")) << "each launch writes its own state";
}

TEST_F(SystemState, ACorruptFileIsLoggedOnceAndReplaced)
{
    QFile corrupt(path);
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("{broken");
    corrupt.close();
    LogCapture log;
    NightjarSystemState state(configuration, path, NightjarBundleInfo());
    EXPECT_TRUE(state.lastLaunchState().isEmpty());
    // An assertion that stops the test, because the next check indexes the first line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[Nightjar] [ERROR] Could not load system_state.json: "))
        << log.lines()[0].toStdString();
    EXPECT_TRUE(file().contains("app"));
}

TEST_F(SystemState, ChangesInARowAreOneWrite)
{
    // A folder that does not exist: every write fails and says so, which counts the writes.
    path = folder.qtPath() + "/missing/system_state.json";
    LogCapture log;
    NightjarSystemState state(configuration, path, NightjarBundleInfo());
    // Counted without draining the queue: the constructor's own write has to be tried, and fail,
    // before it returns.
    ASSERT_EQ(log.lines().filter("System state cannot be written as JSON").size(), 1);

    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    // Holds the queue until go is set, so that the three changes pile up behind it. The block
    // refers to locals of this test, so the queue must be drained before they go out of scope.
    NightjarFileSystemQueue().async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return go; });
    });
    state.setValue(1, "a", "custom");
    state.setValue(2, "b", "custom");
    state.setValue(3, "c", "custom");
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the change cannot fall between the waiter's check of go and its
        // sleep and be missed.
        go = true;
    }
    released.notify_all();
    NightjarFileSystemQueue().sync([] {});
    // One failure from the constructor plus one for the three changes together; a write for each
    // change would make it 4.
    EXPECT_EQ(log.lines().filter("System state cannot be written as JSON").size(), 2);
    // The values are kept in memory even though no write succeeded.
    EXPECT_EQ(state.currentLaunchState().value("custom").toMap(), (QVariantMap{{"a", 1}, {"b", 2}, {"c", 3}}));

    // Into a folder that exists, the one write holds all three.
    path = folder.qtPath() + "/system_state.json";
    NightjarSystemState writable(configuration, path, NightjarBundleInfo());
    writable.setValue(1, "a", "custom");
    writable.setValue(2, "b", "custom");
    writable.setValue(3, "c", "custom");
    EXPECT_EQ(file().value("custom").toMap(), (QVariantMap{{"a", 1}, {"b", 2}, {"c", 3}}));
}

} // namespace
