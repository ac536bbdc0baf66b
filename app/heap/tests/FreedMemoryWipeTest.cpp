// The freed-memory wipe over glibc's allocator, tried in fresh processes: heap_probe_wiped links
// the wipe, heap_probe_glibc is the same probe with glibc alone.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <string>

namespace {

struct ProbeRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

ProbeRun probe(const char* program, const QString& what, const QProcessEnvironment& extra = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // glibc's fatal messages go to the terminal unless told otherwise.
    environment.insert(QStringLiteral("LIBC_FATAL_STDERR_"), QStringLiteral("1"));
    for (const QString& name : extra.keys())
        environment.insert(name, extra.value(name));
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(program), {what});
    if (!process.waitForFinished(-1))
        return {-1, {}, process.errorString().toStdString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// The figures a probe prints, "name number" each; a missing one is a failure (at() throws).
std::map<std::string, long> figures(const char* program, const QString& what)
{
    const ProbeRun run = probe(program, what);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    std::map<std::string, long> found;
    static const QRegularExpression named(QStringLiteral("([a-z]+) (\\d+)"));
    for (const QRegularExpressionMatch& match : named.globalMatch(QString::fromStdString(run.output)))
        found[match.captured(1).toStdString()] = match.captured(2).toLong();
    return found;
}

// What glibc refuses it still refuses with the wipe linked, with its own message, and the live
// block beside a bad pointer keeps every byte.
TEST(FreedMemoryWipe, GlibcStillRefusesWhatItRefusesAndNothingIsWrittenFirst)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"double-free-cached", "free(): double free detected in tcache 2"},
        {"double-free-binned", "double free or corruption (!prev)"},
        {"double-free-top", "double free or corruption (top)"},
        {"forged-misaligned", "free(): invalid pointer"},
        {"forged-size", "free(): invalid size"},
        {"forged-next-size", "free(): invalid next size (normal)"},
        {"forged-next-free", "double free or corruption (!prev)"},
        {"realloc-forged-misaligned", "realloc(): invalid pointer"},
        {"realloc-forged-next-size", "realloc(): invalid next size"},
    };
    for (const auto& [what, message] : cases) {
        for (const char* program : {KESTRIN_HEAP_PROBE_GLIBC, KESTRIN_HEAP_PROBE_WIPED}) {
            SCOPED_TRACE(std::string(what) + " in " + program);
            const ProbeRun run = probe(program, QString::fromUtf8(what));
            EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
            EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
            EXPECT_EQ(run.output, "aborted, neighbour intact\n");
        }
    }
}

// Blocks freed, moved by realloc or shrunk by it keep nothing of what they held, small or large (a
// large one in the heap is wiped page by page, in runs of pages written side by side, a sparse one
// between pages never touched); glibc alone keeps it all, which shows the probe sees it.
TEST(FreedMemoryWipe, FreedMovedAndShrunkBlocksHoldNothing)
{
    const auto wiped = figures(KESTRIN_HEAP_PROBE_WIPED, QStringLiteral("left"));
    const auto glibc = figures(KESTRIN_HEAP_PROBE_GLIBC, QStringLiteral("left"));
    for (const char* kind : {"small", "large", "moved", "shrunk", "heap", "sparse"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(wiped.at(kind), 0);
        EXPECT_GT(glibc.at(kind), 0);
    }
}

// A large block is not brought into memory to be wiped: freeing 24 MiB of which one byte was
// touched faults in no pages (zeroing it would fault in 6,144), whether glibc mapped it on its own
// (and returns it to the system) or, its threshold risen, placed it in the heap.
TEST(FreedMemoryWipe, ALargeBlockIsNotBroughtInToBeWiped)
{
    const auto faults = figures(KESTRIN_HEAP_PROBE_WIPED, QStringLiteral("untouched"));
    EXPECT_LT(faults.at("mapped"), 100);
    EXPECT_LT(faults.at("heap"), 100);
}

// A shrinking realloc gives memory back as glibc's does: sixteen 16 MiB blocks shrunk to 100 bytes
// leave a few MiB resident, not 256.
TEST(FreedMemoryWipe, AShrinkGivesMemoryBack)
{
    EXPECT_LT(figures(KESTRIN_HEAP_PROBE_WIPED, QStringLiteral("shrunk")).at("resident"), 32);
}

// Threads allocating and freeing side by side keep their blocks' contents while the wipe reads
// the blocks around the ones they free.
TEST(FreedMemoryWipe, ThreadsKeepTheirBlocks)
{
    const ProbeRun run = probe(KESTRIN_HEAP_PROBE_WIPED, QStringLiteral("threads"));
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "done\n") << run.errors;
}

// A program linking the wipe runs under another allocator preloaded: glibc's malloc debugging with
// its strictest checks, which would abort on a block handed to the wrong allocator.
TEST(FreedMemoryWipe, AProgramWithTheWipeRunsUnderGlibcMallocDebugging)
{
    QProcessEnvironment debugging;
    debugging.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libc_malloc_debug.so.0"));
    debugging.insert(QStringLiteral("MALLOC_CHECK_"), QStringLiteral("3"));
    for (const QProcessEnvironment& environment : {QProcessEnvironment(), debugging}) {
        SCOPED_TRACE(environment.isEmpty() ? "glibc" : "glibc's malloc debugging");
        const ProbeRun run = probe(KESTRIN_HEAP_PROBE_WIPED, QStringLiteral("work"), environment);
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(run.output, "done\n") << run.errors;
    }
}

} // namespace
