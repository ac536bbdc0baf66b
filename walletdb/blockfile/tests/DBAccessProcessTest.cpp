#include "base/testing/ImageReader.h"
#include "base/testing/ScratchFolder.h"

#include "base/PlatformFactory.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace DBWallet;
using namespace blockfiletest;

namespace {

// Wallets in a private folder on the real file system, reached from other processes.
class BlockFileProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = (folder.path() / "wallet.wlt").string();
        widePath = folder.file("wallet.wlt");
    }

    uint32_t open(DBAccess& db, uint32_t mode)
    {
        bool created = false;
        return db.open(widePath.c_str(), created, mode, 0);
    }

    std::vector<uint8_t> bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    ScratchFolder folder;
    std::string path;
    std::wstring widePath;
};

// Runs `body` in a child process, which ends with its result as exit status.
pid_t spawn(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    return child;
}

int waitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(BlockFileProcesses, ASecondProcessCannotOpenAWalletBeingWritten)
{
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    for (uint32_t childMode : {0u, DBAccess::MODE_READ_ONLY}) {
        if (childMode == DBAccess::MODE_READ_ONLY) {
            DBAccess make;
            ASSERT_EQ(open(make, 0), RESULT_OK);
        }
        const pid_t child = spawn([&] {
            DBAccess db;
            const uint32_t code = open(db, childMode);
            char byte = code == RESULT_OK ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1)
                return 2;
            return code == RESULT_OK ? 0 : 1;
        });
        char answer = 0;
        ASSERT_EQ(read(ready[0], &answer, 1), 1);
        ASSERT_EQ(answer, 'y');

        DBAccess writer, reader;
        EXPECT_EQ(open(writer, 0), DBA_FILE_INUSE);
        if (childMode == DBAccess::MODE_READ_ONLY)
            EXPECT_EQ(open(reader, DBAccess::MODE_READ_ONLY), RESULT_OK) << "readers share a wallet";
        else
            EXPECT_EQ(open(reader, DBAccess::MODE_READ_ONLY), DBA_FILE_INUSE);
        reader.close();

        ASSERT_EQ(write(release[1], "x", 1), 1);
        const int status = waitFor(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The lock went with the process.
        EXPECT_EQ(open(writer, 0), RESULT_OK);
    }
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

// Two processes making the same new wallet at the same moment: one makes it, the other is told
// that another program has it, never that the file is empty (which it is from when its maker
// makes it until the maker, holding the lock, writes the header).
TEST_F(BlockFileProcesses, OfTwoProcessesMakingTheSameNewWalletTheLoserIsToldItIsInUse)
{
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::wstring made = folder.file(("new-" + std::to_string(round) + ".wlt").c_str());
        int start[2], answers[2], release[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(answers), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = spawn([&] {
                char byte = 0;
                close(start[1]);
                // Both begin when the parent closes its end.
                if (read(start[0], &byte, 1) != 0)
                    return 2;
                DBAccess db;
                bool created = false;
                const uint32_t code = db.open(made.c_str(), created, 0, 0);
                // The winner keeps the file until the loser has answered.
                if (write(answers[1], &code, sizeof code) != sizeof code || read(release[0], &byte, 1) != 1)
                    return 2;
                return 0;
            });
        }
        close(start[0]);
        close(start[1]);
        uint32_t codes[2] = {};
        for (uint32_t& code : codes)
            ASSERT_EQ(read(answers[0], &code, sizeof code), ssize_t(sizeof code));
        ASSERT_EQ(write(release[1], "xx", 2), 2);
        for (pid_t child : children) {
            const int status = waitFor(child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int fd : {answers[0], answers[1], release[0], release[1]})
            close(fd);
        std::sort(std::begin(codes), std::end(codes));
        EXPECT_EQ(codes[0], RESULT_OK);
        EXPECT_EQ(codes[1], DBA_FILE_INUSE);
        if (HasFailure())
            return;
    }
}

// Every commit of the writer below leaves one number in all of its blocks and in the
// application area, so a reader can tell a committed state from a mix.
struct Generation {
    static constexpr uint32_t SPREAD = 6;

    static std::vector<uint8_t> block(uint32_t generation, uint32_t index)
    {
        std::vector<uint8_t> data(512);
        for (size_t i = 0; i < data.size(); i += 8) {
            std::memcpy(&data[i], &generation, 4);
            std::memcpy(&data[i + 4], &index, 4);
        }
        return data;
    }
};

// Commits new generations until killed, writing one byte to `commits` after each commit.
int writeGenerations(DBAccess& db, uint32_t generation, int commits)
{
    for (;; ++generation) {
        if (db.beginTransaction(true))
            return 3;
        uint32_t code = RESULT_OK;
        for (uint32_t i = 0; !code && i < Generation::SPREAD; ++i) {
            BlockHolder holder(db);
            code = holder.get(2, i * 7);
            if (!code)
                code = holder.write();
            if (!code)
                std::memcpy(holder.data(), Generation::block(generation, i * 7).data(), 512);
        }
        // Sections come and go, so that blocks are freed and used again.
        uint32_t scratch = 3;
        if (!code && generation % 3 != 2)
            code = db.deleteSection(3);
        if (!code && generation % 3 == 1)
            code = db.createSection(scratch, 5, 0);
        for (uint32_t i = 0; !code && generation % 3 == 1 && i < generation % 40; ++i) {
            BlockHolder holder(db);
            code = holder.get(3, i);
            if (!code)
                code = holder.write();
        }
        if (!code)
            code = db.setAppData(&generation, 4);
        if (db.endTransaction(code))
            return 4;
        if (write(commits, "c", 1) != 1)
            return 5;
    }
}

// Reads `count` commit reports of a writer; false when it ended before.
bool awaitCommits(int commits, int count)
{
    char byte;
    for (int i = 0; i < count; ++i)
        if (read(commits, &byte, 1) != 1)
            return false;
    return true;
}

TEST_F(BlockFileProcesses, AWriterKilledAtRandomMomentsLeavesCommittedStates)
{
    {
        DBAccess db;
        ASSERT_EQ(open(db, 0), RESULT_OK);
        ASSERT_EQ(db.beginTransaction(true), RESULT_OK);
        uint32_t section = 2;
        ASSERT_EQ(db.createSection(section, 9, 0), RESULT_OK);
        ASSERT_EQ(db.endTransaction(RESULT_OK), RESULT_OK);
    }
    // The writer is killed after a chosen number of commits, at whatever moment of the next one it
    // has reached by then.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> commitsBeforeKill(1, 12);
    uint32_t last = 0;
    for (int round = 0; round < 30; ++round) {
        int commits[2];
        ASSERT_EQ(pipe(commits), 0);
        const pid_t child = spawn([&] {
            close(commits[0]);
            DBAccess db;
            if (open(db, 0))
                return 1;
            return writeGenerations(db, last + 1, commits[1]);
        });
        close(commits[1]);
        const int wanted = commitsBeforeKill(random);
        const bool committed = awaitCommits(commits[0], wanted);
        kill(child, SIGKILL);
        const int status = waitFor(child);
        close(commits[0]);
        ASSERT_TRUE(committed) << "round " << round << ": the writer ended before " << wanted << " commits, status "
                               << status;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        DBAccess db;
        ASSERT_EQ(open(db, DBAccess::MODE_READ_ONLY), RESULT_OK) << "round " << round;
        uint32_t generation = 0;
        EXPECT_EQ(db.getAppData(&generation, 4), RESULT_OK);
        EXPECT_GE(generation, last + uint32_t(wanted)) << "round " << round << ": a reported commit was lost";
        for (uint32_t i = 0; generation && i < Generation::SPREAD; ++i) {
            BlockHolder holder(db);
            ASSERT_EQ(holder.get(2, i * 7), RESULT_OK);
            EXPECT_EQ(std::vector<uint8_t>(holder.data(), holder.data() + 512), Generation::block(generation, i * 7))
                << "round " << round << " block " << i * 7;
        }
        const ImageState state = readImage(bytes());
        EXPECT_EQ(state.error, "") << "round " << round;
        for (const auto& [block, times] : state.references)
            EXPECT_EQ(times, 1) << "round " << round << " block " << block;
        last = generation;
    }
}

} // namespace
