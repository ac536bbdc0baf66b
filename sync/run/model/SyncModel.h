#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A randomized model of computers that sync one wallet through a folder a file-sync service keeps
// in step: each computer has its own home (settings, sync data, local wallet) and its own replica
// of the folder; the service carries uploads between the replicas and keeps either upload on a
// conflict. Each sync is a Sync Now in a process of its own (sync_model_computer).
namespace syncmodel {

// What may happen besides users' edits and syncs raced through the service.
struct Scenario {
    bool kills = true;       // a sync killed at a random flush to disk
    bool fastClock = true;   // one computer's clock a day ahead
    bool restores = false;   // a folder's file restored from an older upload; a local wallet restored from a backup, then edited
    bool copiedHome = false; // a home folder copied to a new computer
    bool olderWriter = false; // a writer of an older version that keeps only marks
    // A fixed script in place of random steps: one of the attacks named below.
    std::string attack;
    std::string name;
};

// The scenario classes by name: "plain" (races, kills, a fast clock), "restores", "copied-home",
// "older-writer", "all"; or one scripted attack: "restored-wallet", "copied-home-race",
// "race-after-read", "marks-only", "fast-clock-password", "kills". False for another name.
bool scenarioNamed(const std::string& name, Scenario& scenario);

// What one or more seeds found once every computer had synced until nothing changed.
struct Figures {
    int seeds = 0;
    // Cards a user added or last edited that a computer lacks (each card's value counted once).
    int lostCards = 0;
    // Computers whose wallet opens with a password that was replaced by a newer one.
    int olderPasswords = 0;
    // Cards a user deleted that are back on a computer.
    int deletionsBack = 0;
    // Values a user edited away that are back beside or instead of the new one, and values kept twice.
    int editsDoubled = 0;
    // Syncs killed on purpose, syncs that ended in failure, and merge questions asked.
    int kills = 0, failedSyncs = 0, mergeQuestions = 0;
    // Seeds that could not reach agreement (a wallet that no known password opens, a failing sync).
    int unsettled = 0;
    // One line for each seed that lost or brought back anything, with what happened in it.
    std::vector<std::string> findings;

    void add(const Figures& other);
    bool clean() const { return lostCards == 0 && olderPasswords == 0 && deletionsBack == 0 && editsDoubled == 0; }
};

// One seed in a scratch folder of its own (removed after).
Figures runSeed(uint64_t seed, const Scenario& scenario, const std::filesystem::path& scratch, bool verbose = false);

} // namespace syncmodel
