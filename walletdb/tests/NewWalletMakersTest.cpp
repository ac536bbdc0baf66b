// Two processes making the same new wallet at once (two starts of the program, two computers
// making a location's copy): the one that made the file keeps it, the other is told it is in use
// and leaves it alone.
#include "WalletTestSupport.h"
#include "base/testing/ScratchFolder.h"

#include "walletdb/Category.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace DBWallet;
using namespace wallettest;

namespace {

// What a maker reports once its open has answered.
struct Answer {
    uint32_t code = 0;
    bool created = false;
};

// Runs `body` in a child process, which ends with its result as exit status.
pid_t spawn(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    return child;
}

// Opens the path as the application does; the one that made it gives it its first card once
// released, so that the loser's open has answered before the card is written.
int makeWallet(const std::wstring& path, int start, int answers, int release)
{
    char byte = 0;
    // Both begin when the parent closes its end.
    if (read(start, &byte, 1) != 0)
        return 2;
    // Format 12 makes a wallet faster; the race is the block file's.
    Wallet wallet(12);
    Answer answer;
    answer.code = wallet.openFile(path.c_str(), answer.created, DBAccess::MODE_SHARE_READ, 0);
    if (write(answers, &answer, sizeof answer) != sizeof answer || read(release, &byte, 1) != 1)
        return 3;
    if (answer.code != RESULT_OK)
        return 0;
    if (!answer.created || change(wallet, [&] { return wallet.setNoPassword(); }) != RESULT_OK)
        return 4;
    const uint64_t category = addCategory(wallet, L"Bank");
    if (!category || addCard(wallet, category, L"First", L"made here") != RESULT_OK)
        return 5;
    return wallet.close() == RESULT_OK ? 0 : 6;
}

TEST(NewWalletMakers, TheWinnerKeepsItsFirstCardAndTheLoserIsToldTheWalletIsInUse)
{
    ScratchFolder folder;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string name = "new-" + std::to_string(round) + ".wlt";
        const std::wstring path = folder.file(name.c_str());
        int start[2], answers[2], release[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(answers), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t children[2];
        for (pid_t& child : children)
            child = spawn([&] {
                close(start[1]);
                return makeWallet(path, start[0], answers[1], release[0]);
            });
        close(start[0]);
        close(start[1]);
        Answer got[2];
        for (Answer& answer : got)
            ASSERT_EQ(read(answers[0], &answer, sizeof answer), ssize_t(sizeof answer));
        ASSERT_EQ(write(release[1], "xx", 2), 2);
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        for (int fd : {answers[0], answers[1], release[0], release[1]})
            close(fd);

        std::sort(std::begin(got), std::end(got), [](const Answer& a, const Answer& b) { return a.code < b.code; });
        EXPECT_EQ(got[0].code, RESULT_OK);
        EXPECT_TRUE(got[0].created);
        EXPECT_EQ(got[1].code, DBA_FILE_INUSE);
        EXPECT_FALSE(got[1].created);

        ASSERT_TRUE(std::filesystem::exists(folder.path() / name)) << "the winner's wallet was removed";
        uint32_t code = 0;
        Database kept = openWallet(path, code);
        ASSERT_NE(kept, nullptr) << "the winner's wallet is gone, code " << code;
        DBWallet::Category* bank = nullptr;
        ASSERT_EQ(kept->findCategory(L"Bank", bank), RESULT_OK);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(cardSecret(*kept, bank->getId(), L"First", code), L"made here");
        EXPECT_EQ(code, RESULT_OK);
        if (HasFailure())
            return;
    }
}

} // namespace
