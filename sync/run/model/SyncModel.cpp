/*
 * Runs one seed or one script of the model in a scratch folder and turns what it found into
 * totals, failures and a line of text. scenarioNamed sets up a Scenario, runSeed or runScript
 * hands it to a World and returns its Figures, add sums the figures of several runs, and breaches
 * and summary read the sum. Nothing is kept between runs but the folders a kept run leaves.
 */
#include "sync/run/model/SyncModel.h"

#include "sync/run/model/ModelWorld.h"

namespace syncmodel {

namespace fs = std::filesystem;

void Figures::add(const Figures& other)
{
    seeds += other.seeds;
    // Only the first entry names std::pair; the element type is deduced from it and the other
    // braces convert to it. A new Count field needs an entry here, or it is left out of the
    // totals.
    for (auto [mine, theirs] : {std::pair{&lostFields, &other.lostFields},
                                {&lostNotes, &other.lostNotes},
                                {&lostPictures, &other.lostPictures},
                                {&lostAttachments, &other.lostAttachments},
                                {&lostCards, &other.lostCards},
                                {&damaged, &other.damaged},
                                {&deletionsBack, &other.deletionsBack},
                                {&editsDoubled, &other.editsDoubled},
                                {&runsLosing, &other.runsLosing}})
        mine->add(*theirs);
    olderPasswords += other.olderPasswords;
    untrueWarnings += other.untrueWarnings;
    otherWalletMixed += other.otherWalletMixed;
    runs += other.runs;
    kills += other.kills;
    failedSyncs += other.failedSyncs;
    mergeQuestions += other.mergeQuestions;
    unsettled += other.unsettled;
    findings.insert(findings.end(), other.findings.begin(), other.findings.end());
}

std::vector<std::string> Figures::breaches(const Scenario& scenario) const
{
    std::vector<std::string> found;
    // Zero adds no line, so an empty result means that the thresholds held; 3 lost fields give "3
    // fields lost".
    const auto none = [&](const char* what, int count) {
        if (count != 0)
            found.push_back(std::to_string(count) + " " + what);
    };
    // The losses are judged by all, so a warning excuses none of them.
    none("fields lost", lostFields.all);
    none("notes lost", lostNotes.all);
    none("pictures lost", lostPictures.all);
    none("attachments lost", lostAttachments.all);
    none("cards lost", lostCards.all);
    none("values damaged", damaged.all);
    none("runs that took a value from a file they wrote", runsLosing.all);
    none("older passwords", olderPasswords);
    none("seeds unsettled", unsettled);
    none("runs whose warning names what did not happen", untrueWarnings);
    none("times another wallet at a linked path was mixed with the family's", otherWalletMixed);
    if (scenario.plain()) {
        none("deletions back", deletionsBack.all);
        none("edits doubled", editsDoubled.all);
    } else {
        // With 5 deletions back, 4 of them warned, this reports 1; a plain scenario reports all 5.
        none("deletions back without a warning", deletionsBack.all - deletionsBack.warned);
        none("edits doubled without a warning", editsDoubled.all - editsDoubled.warned);
    }
    return found;
}

std::string Figures::summary() const
{
    const auto count = [](const Count& c) {
        return std::to_string(c.all) + " (" + std::to_string(c.warned) + " warned)";
    };
    return "lost fields " + count(lostFields) + ", notes " + count(lostNotes) + ", pictures " + count(lostPictures) +
           ", attachments " + count(lostAttachments) + ", cards " + count(lostCards) + "; damaged " + count(damaged) +
           "; older passwords " + std::to_string(olderPasswords) + "; deletions back " + count(deletionsBack) +
           "; edits doubled " + count(editsDoubled) + "; runs losing a value " + count(runsLosing) + "; runs " +
           std::to_string(runs) + ", kills " + std::to_string(kills) + ", failed syncs " + std::to_string(failedSyncs) +
           ", merge questions " + std::to_string(mergeQuestions) + ", unsettled " + std::to_string(unsettled) +
           ", seeds with findings " + std::to_string(findings.size()) + ", untrue warnings " +
           std::to_string(untrueWarnings) + ", another wallet mixed in " + std::to_string(otherWalletMixed);
}

// Each name here needs its branch in scenarioNamed, which refuses a name it does not know.
std::vector<std::string> scenarioNames() { return {"plain", "restores", "copied-home", "older-writer", "sync-data"}; }

bool scenarioNamed(const std::string& name, Scenario& scenario)
{
    // Starting from the defaults clears flags left by an earlier call. An unknown name still
    // leaves the scenario reset and carrying that name, so only the return value tells it from
    // "plain".
    scenario = Scenario{};
    scenario.name = name;
    if (name == "restores")
        scenario.restores = true;
    else if (name == "copied-home")
        scenario.copiedHome = true;
    else if (name == "older-writer")
        scenario.olderWriter = true;
    else if (name == "sync-data")
        scenario.dataRestores = true;
    else if (name != "plain")
        return false;
    return true;
}

namespace {

template <typename Run>
Figures inScratch(const std::string& name, const fs::path& scratch, bool keep, const Run& run)
{
    const fs::path root = scratch / name;
    // What a kept run of the same name left would otherwise mix with this one.
    fs::remove_all(root);
    fs::create_directories(root);
    Figures figures = run(root);
    // A kept run leaves every home, replica and sync log of its computers for a look.
    if (!keep)
        fs::remove_all(root);
    return figures;
}

} // namespace

Figures runSeed(uint64_t seed, const Scenario& scenario, const fs::path& scratch, bool keep)
{
    // The World is a temporary of the lambda, so it is destroyed before inScratch removes its
    // folder. Seed 7 of "plain" runs in "plain-7"; the same seed run twice at once would share
    // that folder.
    return inScratch(scenario.name + "-" + std::to_string(seed), scratch, keep,
                     [&](const fs::path& root) { return World(seed, scenario, root, keep).runRandom(); });
}

Figures runScript(const std::vector<std::string>& steps, const Scenario& scenario, const fs::path& scratch, bool keep)
{
    // Scripts of one scenario use the same folder, so a new run replaces what a kept one left. The
    // World gets 0 as its seed.
    return inScratch(scenario.name + "-script", scratch, keep,
                     [&](const fs::path& root) { return World(0, scenario, root, keep).runScript(steps); });
}

} // namespace syncmodel
