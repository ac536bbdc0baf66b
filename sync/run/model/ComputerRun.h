#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One Sync Now of a model computer: sync_model_computer in a process of its own, with the
// computer's home as HOME and its XDG folders, and a temporary folder of its own, so nothing a process
// keeps is shared.
namespace syncmodel {

struct ComputerRunRequest {
    std::filesystem::path home, wallet, output;
    std::vector<std::filesystem::path> folders;
    // Linked folders the run cannot reach (a stick left out): their links stay, and are not synced.
    std::vector<std::filesystem::path> unreachable;
    // Linked folders whose link the user removed and added again since the last run.
    std::vector<std::filesystem::path> relinked;
    std::wstring password;
    uint64_t killAt = 0; // the flush or rename it is killed at; 0: none
    int64_t clockOffset = 0;
    std::vector<std::wstring> typedPasswords; // what the user types when asked, in turn
    // The most pairs its lists of ids taken in place of others keep (fewer than the program's, in a
    // script that fills one); 0: the program's.
    size_t freshWritersKept = 0;
};

// A file the run opened or copied to read, or one it changed, in the order it did so.
struct FileSeen {
    bool read = false;
    std::filesystem::path path;
};

struct ComputerRunOutcome {
    bool killed = false;
    int result = 0; // 1 success, 2 finished with messages, 3 failed; 0 when it did not end by itself
    std::string status;
    bool askedToMergeAnother = false;
    uint64_t flushesAndRenames = 0;
    std::filesystem::path log;
    std::vector<FileSeen> filesSeen;
};

ComputerRunOutcome runComputer(const ComputerRunRequest& request);

// Copies the computers' program into the folder and runs that copy from then on: a build of the
// tree while a long run goes on would else change the engine between two syncs of a seed, or find
// the program half written.
void runCopyOfComputerProgram(const std::filesystem::path& folder);

// The lines the newest run added to a sync log (HTML, newest run first), given the log before it.
struct RunLog {
    bool written = false;
    bool warned = false; // a warning or an error line, besides a card kept in two versions
    std::string resultLine;
    std::vector<std::string> warnings; // warning and error lines, as text
    // A warning that another computer wrote under this computer's record (a copied home or sync
    // data folder, or an older version), or that an older version wrote the copy.
    bool namesSharedWriter = false, namesOlderVersion = false;
    // A warning that the local wallet was put back from a backup or copied from elsewhere, or that
    // the sync data folder was.
    bool namesWalletPutBack = false, namesSyncDataPutBack = false;
    // A warning that another wallet synced the folder from a copy of this one, or of this computer's home.
    bool namesCopyOfThisWallet = false;
    // A warning that this wallet was copied from another computer, or put back from a backup.
    bool namesWalletCopiedFrom = false;
    // A warning that blames the sync data folder put back or copied, or a sync stopped before its record.
    bool namesSyncDataPutBackOrStop = false;
    // Each card a line says was changed on both sides, with the location of its pair (as that
    // pair's "Syncing … with" line names it).
    struct ChangedOnBothSides {
        std::string location;
        std::string card;
    };
    std::vector<ChangedOnBothSides> changedOnBothSides;
    // The locations of the pairs whose line says that every change was kept once and deletions
    // were applied.
    std::vector<std::string> keptOnceAt;
};
RunLog newestRun(const std::string& before, const std::string& after);

// The files the run had read when it last changed `written`; all it read when it never did.
std::vector<std::filesystem::path> readBeforeWriting(const std::vector<FileSeen>& seen,
                                                     const std::filesystem::path& written);

std::string bytesOf(const std::filesystem::path& file);

} // namespace syncmodel
