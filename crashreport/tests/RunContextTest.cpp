/*
 * Checks the run context, a fixed-layout record kept in a file, from the bytes it writes to the
 * verdict a later run draws from it. Runs are played by child processes that call
 * NightjarRunContextInit on the same path. One child leaves a record behind when it is killed, a
 * test may then patch single bytes of it, and the next child loads it as nightjarLastRunContext
 * and judges it. The byte offsets used for patching are the ones the layout test pins down.
 */
#include "crashreport/model/NightjarRunContext.h"

#include "base/qt/NotificationCenter.h"
#include "base/testing/ScratchFolder.h"
#include "crashreport/tests/ChildProcess.h"
#include "crashreport/tests/LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// Copies the value out because a cast pointer into the byte array could break alignment and
// aliasing rules. Nothing checks the offset, so callers compare the size first.
template <typename T>
T at(const QByteArray& bytes, int offset)
{
    T value;
    memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ReadWrite keeps the existing content, whereas WriteOnly alone would truncate the file and lose
// the rest of the record. A failed assertion returns from this helper but does not end the calling
// test.
void patchFile(const QString& path, int offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class RunContext : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Must stay declared after folder, since members are initialised in declaration order and this
    // one reads it.
    QString path = folder.qtPath() + "/run_context";

    // A run that becomes active and in front and is then killed.
    void runAndKill()
    {
        const pid_t child = fork();
        if (child == 0) {
            NightjarRunContextInit(path);
            NotificationCenter::defaultCenter().post("NSApplicationDidBecomeActiveNotification");
            // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy the record.
            raise(SIGKILL);
        }
        int status = 0;
        // Waiting ensures the child is gone before the file is patched or opened by the next run.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // Init replaces the file's content with the new run's record, so each call uses up the killed
    // run and needs a fresh runAndKill() before it. A rejected file leaves the pointer null and
    // yields false.
    bool nextRunFindsItKilled()
    {
        return crashreporttest::passesInChild([this] {
            NightjarRunContextInit(path);
            return nightjarLastRunContext != nullptr && NightjarRunContextWasKilled();
        });
    }
};

TEST_F(RunContext, FieldsLieAtTheirOffsetsInTheFile)
{
    EXPECT_TRUE(crashreporttest::passesInChild([this] {
        NightjarRunContextInit(path);
        // 36 characters plus the terminator fill bytes 48 to 84, and the next field, a double,
        // starts at the aligned offset 88. The comparison below covers 37 bytes to include the
        // terminator.
        strcpy(nightjarRunContext->sessionId, "0123456789abcdef0123456789abcdef0123");
        nightjarRunContext->sessionStartTime = 1.5;
        nightjarRunContext->handledCount = 7;
        nightjarRunContext->unhandledCount = 9;
        nightjarRunContext->isTerminating = true;
        // Read while the child still runs, so the assignments above must reach the file without
        // any explicit save.
        const QByteArray bytes = fileBytes(path);
        struct stat status;
        stat(QFile::encodeName(path).constData(), &status);
        const bool ok = bytes.size() == 152 && (status.st_mode & 0777) == 0600 && at<uint64_t>(bytes, 0) == 4 &&
                        bytes[9] == 1 && bytes[10] == 1 && bytes[11] == 1 && bytes[12] == 1 &&
                        at<int64_t>(bytes, 16) == 0 && at<uint64_t>(bytes, 24) > 1'000'000'000'000'000 &&
                        memcmp(bytes.constData() + 48, "0123456789abcdef0123456789abcdef0123", 37) == 0 &&
                        at<double>(bytes, 88) == 1.5 && at<uint64_t>(bytes, 96) == 7 && at<uint64_t>(bytes, 104) == 9 &&
                        at<double>(bytes, 112) > 0 && at<uint64_t>(bytes, 120) > 0 && at<uint64_t>(bytes, 136) > 0 &&
                        !nightjarLastRunContext;
        // The build-id of the program, as the image cache read it.
        bool uuidSet = false;
        for (int i = 32; i < 48; ++i)
            uuidSet = uuidSet || bytes[i] != 0;
        return ok && uuidSet && bytes[8] == 0;
    }));
}

TEST_F(RunContext, FilesOfAnotherSizeOrVersionAreNoPreviousRecord)
{
    // One byte either side of the valid size of 152.
    for (int size : {151, 153}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray content(size, '\x01');
        // Eight zero bytes with the first set to 4 make the little-endian version 4, so the size
        // is the one thing wrong with this file. The 0x01 filler that remains lets the check of
        // byte 13 prove that old content is cleared.
        memset(content.data(), 0, 8);
        content[0] = 4;
        file.write(content);
        file.close();
        EXPECT_TRUE(crashreporttest::passesInChild([this] {
            NightjarRunContextInit(path);
            return !nightjarLastRunContext && fileBytes(path).size() == 152 && fileBytes(path)[13] == 0;
        })) << size;
    }
    // The opposite case: a complete record from a real run whose version alone is changed, from 4
    // to 5.
    runAndKill();
    patchFile(path, 0, QByteArray("\x05\0\0\0\0\0\0\0", 8));
    EXPECT_FALSE(nextRunFindsItKilled());
}

TEST_F(RunContext, AKilledRunIsRecognisedByTheNext)
{
    runAndKill();
    EXPECT_TRUE(nextRunFindsItKilled());
}

TEST_F(RunContext, NotKilledWhenTheMachineOrProgramChangedOrItWasTerminatingOrDebugged)
{
    // Each row overwrites one field of a record that would otherwise count as killed, as the test
    // above shows, so a false result is due to that field. For example, setting byte 12 to 1 marks
    // the run as terminating.
    const struct {
        const char* what;
        int offset;
        QByteArray bytes;
    } changes[] = {
        {"boot time", 24, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"build-id", 32, QByteArray(16, '\x5a')},
        {"terminating", 12, QByteArray(1, '\x01')},
        {"debugger", 8, QByteArray(1, '\x01')},
        {"in the background", 10, QByteArray(1, '\x00')},
    };
    for (const auto& change : changes) {
        runAndKill();
        patchFile(path, change.offset, change.bytes);
        EXPECT_FALSE(nextRunFindsItKilled()) << change.what;
    }
}

TEST_F(RunContext, WithoutAPreviousRecordNotKilled)
{
    // The comma operator orders the steps: the pointer is null before Init, then Init runs on a
    // path with no file, then the verdict is asked for.
    EXPECT_TRUE(crashreporttest::passesInChild(
        [this] { return !nightjarLastRunContext && (NightjarRunContextInit(path), !NightjarRunContextWasKilled()); }));
}

TEST_F(RunContext, NoMemoryLimitWithoutACgroupLimit)
{
    // In cgroup v2 the text "max" means unlimited. Where the file does not exist, opening fails
    // and the test goes ahead.
    QFile cgroupLimit("/sys/fs/cgroup/memory.max");
    if (cgroupLimit.open(QIODevice::ReadOnly) && !cgroupLimit.readAll().startsWith("max")) {
        GTEST_SKIP() << "this process runs under a memory limit";
    }
    EXPECT_TRUE(crashreporttest::passesInChild([this] {
        NightjarRunContextInit(path);
        NightjarRunContextUpdateMemory();
        return nightjarRunContext->memoryLimit == 0 && nightjarRunContext->memoryAvailable == 0 &&
               nightjarRunContext->memoryFootprint > 0;
    }));
}

TEST_F(RunContext, AFileThatCannotBeOpenedFallsBackToMemory)
{
    EXPECT_TRUE(crashreporttest::passesInChild([this] {
        // Must exist before Init runs in order to catch its warning.
        crashreporttest::LogCapture log;
        const QString missing = folder.qtPath() + "/no/such/folder/run_context";
        NightjarRunContextInit(missing);
        return nightjarRunContext && nightjarRunContext->structVersion == 4 &&
               log.lines() == QStringList{"[Nightjar] [WARN] Could not open " + missing};
    }));
}

} // namespace
