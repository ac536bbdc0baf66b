#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A randomized model of computers that sync one wallet through folders a file-sync service keeps
// in step: each computer has its own home (settings, sync data, local wallet) and its own replica
// of each folder; the service carries uploads between the replicas and keeps either upload on a
// conflict. Each sync is a Sync Now in a process of its own (sync_model_computer). Users change
// every kind of value a card holds; an oracle knows what each user did knowing what, and judges
// every run and the end.
namespace syncmodel {

// What may happen besides users' changes and syncs raced through the service.
struct Scenario {
    std::string name;
    bool kills = true;        // a sync killed at a random flush or rename
    bool fastClock = true;    // one computer's clock a day ahead
    bool secondFolder = true; // some seeds: a wallet with two locations
    bool restores =
        false; // a local wallet restored from a backup (the first sync's included), then edited; a folder's file restored
    bool copiedHome = false;   // a home folder copied to a new computer
    bool olderWriter = false;  // writers of older versions: one keeps only marks, one counts without marks
    bool dataRestores = false; // a link's sync data folder restored alone
    bool directEdits = true;   // a folder's file changed directly, with no sync
    bool relinks = true;       // a link removed and added again
    // Only plain seeds are held to no deletion back and no edit doubled, warned or not.
    bool plain() const { return !restores && !copiedHome && !olderWriter && !dataRestores; }
};

// The scenario classes by name: "plain" (races, kills, a fast clock, two locations), "restores",
// "copied-home", "older-writer", "sync-data"; false for another name.
bool scenarioNamed(const std::string& name, Scenario& scenario);
std::vector<std::string> scenarioNames();

// How many, and how many of those the run that did it warned of in its log.
struct Count {
    int all = 0, warned = 0;
    void add(bool wasWarned)
    {
        ++all;
        warned += wasWarned;
    }
    void add(const Count& other)
    {
        all += other.all;
        warned += other.warned;
    }
};

// What seeds found once every computer had synced until nothing changed; each value counted once
// however many computers lack or hold it.
struct Figures {
    int seeds = 0;
    // Live values a wallet lacks: fields (name, system, user name, password, web address,
    // category), notes, pictures, attachments; and cards (a card's lineage with no card left).
    Count lostFields, lostNotes, lostPictures, lostAttachments, lostCards;
    // Values no user gave (a file that does not read back as it was given).
    Count damaged;
    // Cards a user deleted that are back; values edited away that are back, and cards kept twice.
    Count deletionsBack, editsDoubled;
    // Runs that took a live value from a file they wrote, healed later or not.
    Count runsLosing;
    // Computers whose wallet opens with a password that was replaced by a newer one.
    int olderPasswords = 0;
    // Runs whose warning names a cause that did not happen: another computer under this one's
    // record where no home or sync data folder was copied or put back and no older version wrote,
    // an older version where none did; in the plain class, a card changed on both sides that only one
    // side changed since both last held it; every change kept once where the run made a value back or a
    // card twice.
    int untrueWarnings = 0;
    // Another wallet at a linked wallet's path merged with the family's unasked (a run not asked, or
    // one that wrote a file there), and family files that hold its cards or open with its password.
    int otherWalletMixed = 0;
    int runs = 0, kills = 0, failedSyncs = 0, mergeQuestions = 0;
    // Seeds that could not reach agreement (a wallet that no known password opens, uploads that go on).
    int unsettled = 0;
    // For each seed that found anything: what, which run did it, and the seed's steps.
    std::vector<std::string> findings;

    void add(const Figures& other);
    // What fails the thresholds: a loss in any class; in the plain class a deletion back or an edit
    // doubled, elsewhere one that no warning told of.
    std::vector<std::string> breaches(const Scenario& scenario) const;
    std::string summary() const;
};

// One seed in a scratch folder of its own (removed after unless kept).
Figures runSeed(uint64_t seed, const Scenario& scenario, const std::filesystem::path& scratch, bool keep = false);
// The steps of a script (one a line, as a seed's findings list them) instead of random ones.
Figures runScript(const std::vector<std::string>& steps, const Scenario& scenario, const std::filesystem::path& scratch,
                  bool keep = false);

} // namespace syncmodel
