// The sync model's long run: seeds of each scenario class, their figures printed per class, and a
// line for each threshold a class breaks; or one script of steps, run again.
//
//   sync_model [--seeds FIRST-LAST] [--classes plain,restores,copied-home,older-writer,sync-data]
//              [--jobs N] [--findings FILE] [--scratch FOLDER] [--keep]
//   sync_model --script FILE [--classes CLASS] [--keep] [--shrink TEXT]
//   sync_model --show WALLET --password PASSWORD
//
// Exit status: 0 when every class holds its thresholds, 1 when one does not, 2 for bad arguments, 3
// when a worker did not finish.
#include "sync/run/model/ComputerRun.h"
#include "sync/run/model/ModelWallet.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/run/model/SyncModel.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using syncmodel::Count;
using syncmodel::Figures;

// Empty parts are dropped, so "plain,,restores" gives two names, a text of separators alone gives
// an empty list, and callers must check the size before they take a part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Points into the caller's figures, which must outlive the list. The order here is the order of
// the columns in a worker's file: save and load both walk this list, so a count added here reaches
// both sides at once.
std::vector<Count*> countsOf(Figures& figures)
{
    return {&figures.lostFields,      &figures.lostNotes,    &figures.lostPictures,
            &figures.lostAttachments, &figures.lostCards,    &figures.damaged,
            &figures.deletionsBack,   &figures.editsDoubled, &figures.runsLosing};
}

// A worker's figures as one line, then its findings, each ending with a line "--".
void save(Figures figures, const fs::path& file)
{
    std::ofstream out(file);
    out << figures.seeds;
    for (const Count* count : countsOf(figures))
        out << ' ' << count->all << ' ' << count->warned;
    // These single figures stand in the same order in load. One added, dropped or moved here has
    // to change there too, or each later number lands in the wrong field.
    out << ' ' << figures.olderPasswords << ' ' << figures.runs << ' ' << figures.kills << ' ' << figures.failedSyncs
        << ' ' << figures.mergeQuestions << ' ' << figures.unsettled << ' ' << figures.untrueWarnings << ' '
        << figures.otherWalletMixed << '\n';
    for (const std::string& finding : figures.findings)
        out << finding << "\n--\n";
}

// Reads back what save wrote, by position alone, since the file names no figure.
Figures load(const fs::path& file)
{
    Figures figures;
    std::ifstream in(file);
    in >> figures.seeds;
    for (Count* count : countsOf(figures))
        in >> count->all >> count->warned;
    in >> figures.olderPasswords >> figures.runs >> figures.kills >> figures.failedSyncs >> figures.mergeQuestions >>
        figures.unsettled >> figures.untrueWarnings >> figures.otherWalletMixed;
    std::string line, finding;
    // Takes what is left of the figures' line, as >> stops before its newline.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // Only a line that is exactly "--" closes a finding. One of two lines, "a" and "b", was
        // saved as a, b, -- and is put together again here as "a\nb".
        if (line == "--") {
            figures.findings.push_back(finding);
            finding.clear();
        } else {
            finding += (finding.empty() ? "" : "\n") + line;
        }
    }
    return figures;
}

// The figures of a class, its findings (to the file when one is named) and what it breaks.
bool report(const syncmodel::Scenario& scenario, const std::string& seeds, const Figures& figures,
            std::ofstream& findings)
{
    // For a script, the caller passes the script's path where the seeds' range would stand.
    std::printf("%-12s seeds %s (%d ran): %s\n", scenario.name.c_str(), seeds.c_str(), figures.seeds,
                figures.summary().c_str());
    for (const std::string& finding : figures.findings) {
        if (findings.is_open())
            findings << finding << '\n';
        else
            std::printf("%s\n", finding.c_str());
    }
    const std::vector<std::string> breaches = figures.breaches(scenario);
    for (const std::string& breach : breaches)
        std::printf("%-12s FAILS: %s\n", scenario.name.c_str(), breach.c_str());
    // True when the class breaks no threshold; main turns this into the exit status.
    return breaches.empty();
}

// A plain search, upper and lower case told apart, within one finding at a time: a text that runs
// over two findings is not found.
bool findingsHold(const Figures& figures, const std::string& text)
{
    for (const std::string& finding : figures.findings)
        if (finding.find(text) != std::string::npos)
            return true;
    return false;
}

// The fewest steps of the script whose run still finds `text` (chunks, then single steps, left
// out while it does), written beside the script as FILE.min.
int shrink(const std::string& script, const std::vector<std::string>& steps, const syncmodel::Scenario& scenario,
           const fs::path& scratch, const std::string& text)
{
    // Each trial runs the steps from the start in the same scratch folder, so shrinking costs one
    // whole run of the script per trial.
    const auto finds = [&](const std::vector<std::string>& tried) {
        return findingsHold(syncmodel::runScript(tried, scenario, scratch), text);
    };
    std::vector<std::string> kept = steps;
    // The whole script has to show the text first, or there would be nothing to compare the
    // shorter ones with.
    if (!finds(kept)) {
        std::printf("the script does not find \"%s\"\n", text.c_str());
        return 1;
    }
    // For 10 steps the chunks are 5, 2 and 1 long; halving 1 gives 0, which ends the loop. A
    // script of one step starts at 0 and is kept as it is.
    for (size_t chunk = kept.size() / 2; chunk >= 1; chunk /= 2) {
        // After a chunk is left out, `at` stays, because the steps behind it have moved into its
        // place. Only a chunk that proved necessary is stepped over.
        for (size_t at = 0; at < kept.size();) {
            std::vector<std::string> tried(kept.begin(), kept.begin() + long(at));
            // The last chunk may be shorter than the others: with 7 steps, chunk 3 and `at` 6 it
            // would end at 9, so the end is held to 7.
            tried.insert(tried.end(), kept.begin() + long(std::min(at + chunk, kept.size())), kept.end());
            if (finds(tried)) {
                kept = tried;
                std::printf("%zu steps\n", kept.size());
                // Shows the progress at once even when the output goes to a file or a pipe.
                std::fflush(stdout);
            } else {
                at += chunk;
            }
        }
    }
    std::ofstream out(script + ".min");
    for (const std::string& step : kept) {
        out << step << '\n';
        std::printf("  %s\n", step.c_str());
    }
    return 0;
}

// Every card of a wallet file with its values, a line each.
int show(const fs::path& file, const std::string& password)
{
    const syncmodel::WalletContent content =
        syncmodel::readWallet(file, {QString::fromStdString(password).toStdWString()});
    if (!content.opened) {
        std::printf("%s does not open with %s\n", file.c_str(), password.c_str());
        return 1;
    }
    for (const syncmodel::ModelCard& card : content.cards) {
        std::printf("%016llx %s:", static_cast<unsigned long long>(card.id),
                    QString::fromStdWString(card.name).toUtf8().constData());
        for (const auto& [slot, value] : card.values)
            std::printf(" %s=%s", syncmodel::slotName(slot), QString::fromStdWString(value).toUtf8().constData());
        std::printf("\n");
    }
    // The marks, the writer counts and the counts' marks, as stored.
    const std::vector<uint8_t> section =
        syncmodel::settingsSectionOf(file, QString::fromStdString(password).toStdWString());
    // Eight bytes, lowest first, read from the highest down: 01 02 followed by zeros gives 0x201.
    // A byte beyond the section counts as 0, so a section cut short is not read past its end.
    const auto word = [&](size_t at) {
        uint64_t value = 0;
        for (int b = 7; b >= 0; --b)
            value = value << 8 | (at + size_t(b) < section.size() ? section[at + size_t(b)] : 0);
        return value;
    };
    size_t at = 0;
    // Each tag with the bytes one of its entries takes. The blocks lie one behind another in this
    // order, each a tag of four bytes, a count of two and then the entries.
    for (const auto& [tag, entry] : {std::pair{"KCM1", 8}, {"KCV1", 16}, {"KCW1", 24}}) {
        // Six bytes must be there before tag and count are read. Without the expected tag the
        // start of the next block is unknown, so the listing stops.
        if (at + 6 > section.size() || std::string(section.begin() + long(at), section.begin() + long(at) + 4) != tag) {
            std::printf("no %s at %zu\n", tag, at);
            break;
        }
        // Low byte first: 2C 01 is 0x12C, 300 entries.
        const size_t count = section[at + 4] | size_t(section[at + 5]) << 8;
        std::printf("%s %zu:", tag, count);
        // Prints eight entries at most, while the count above still tells how many there are.
        for (size_t i = 0; i < count && i < 8; ++i) {
            std::printf(" ");
            for (size_t w = 0; w < size_t(entry) / 8; ++w)
                std::printf("%s%llx", w ? "/" : "",
                            static_cast<unsigned long long>(word(at + 6 + i * size_t(entry) + w * 8)));
        }
        std::printf("\n");
        // Steps over all entries, printed or not: three of 16 bytes take 6 + 48 = 54 bytes with
        // their head.
        at += 6 + count * size_t(entry);
    }
    return 0;
}

// Returns the status for bad arguments, so that main can return the call itself.
int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--seeds FIRST-LAST] [--classes plain,restores,copied-home,older-writer,sync-data] "
                 "[--jobs N] [--findings FILE] [--scratch FOLDER] [--keep]\n"
                 "       %s --script FILE [--classes CLASS] [--keep] [--shrink TEXT]\n"
                 "       %s --show WALLET [--password PASSWORD]\n",
                 program, program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The model judges merges, not keys: a wallet key timed to 100 ms would make a run eight times
    // longer. A value given in the environment still holds.
    setenv("KESTRIN_PASSWORD_KEY_MS", "0", 0);
    uint64_t first = 1, last = 20;
    std::vector<std::string> classes = syncmodel::scenarioNames();
    int jobs = 1;
    bool keep = false;
    std::string findingsFile, script, shown, password, shrunk;
    // The process id keeps two models that run at the same time out of each other's folder.
    fs::path scratch = fs::temp_directory_path() / ("sync-model-" + std::to_string(getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--keep") {
            keep = true;
            continue;
        }
        // Every option but --keep takes a value, so one that stands last without it is a bad
        // argument.
        if (i + 1 >= argc)
            return usage(argv[0]);
        ++i;
        if (option == "--seeds") {
            const std::vector<std::string> range = split(value, '-');
            // "5-9" runs seeds 5 to 9, both included; "7" runs seed 7 alone.
            first = std::strtoull(range.empty() ? "1" : range[0].c_str(), nullptr, 10);
            last = range.size() > 1 ? std::strtoull(range[1].c_str(), nullptr, 10) : first;
        } else if (option == "--classes") {
            classes = split(value, ',');
        } else if (option == "--jobs") {
            // atoi gives 0 for text that is no number; at least one worker must run, or no figures
            // would be written to load below.
            jobs = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--findings") {
            findingsFile = value;
        } else if (option == "--scratch") {
            scratch = value;
        } else if (option == "--script") {
            script = value;
        } else if (option == "--shrink") {
            shrunk = value;
        } else if (option == "--show") {
            shown = value;
        } else if (option == "--password") {
            password = value;
        } else {
            return usage(argv[0]);
        }
    }
    // Comes before the scratch folder is made, so showing a wallet leaves nothing to clear away.
    if (!shown.empty())
        return show(shown, password);
    std::vector<syncmodel::Scenario> scenarios;
    for (const std::string& name : classes) {
        syncmodel::Scenario scenario;
        // All names are checked before anything is created on disk.
        if (!syncmodel::scenarioNamed(name, scenario)) {
            std::fprintf(stderr, "unknown scenario class %s\n", name.c_str());
            return 2;
        }
        scenarios.push_back(scenario);
    }
    // The folder must exist before the program is copied into it, and the copy is made before the
    // fork, so that all workers use the same one.
    fs::create_directories(scratch);
    syncmodel::runCopyOfComputerProgram(scratch);
    std::ofstream findings;
    // Appends, so the findings of earlier runs stay in the file.
    if (!findingsFile.empty())
        findings.open(findingsFile, std::ios::app);

    if (!script.empty()) {
        std::ifstream in(script);
        // A script that cannot be read must not pass as a run that found nothing.
        if (!in) {
            std::fprintf(stderr, "cannot read the script %s\n", script.c_str());
            fs::remove_all(scratch);
            return 2;
        }
        std::vector<std::string> steps;
        for (std::string line; std::getline(in, line);)
            steps.push_back(line);
        // A script runs under one class, the first named; without --classes that is the first of
        // scenarioNames().
        const syncmodel::Scenario& scenario = scenarios.front();
        if (!shrunk.empty())
            return shrink(script, steps, scenario, scratch, shrunk);
        const Figures figures = syncmodel::runScript(steps, scenario, scratch, keep);
        const bool held = report(scenario, script, figures, findings);
        if (keep)
            std::printf("kept in %s\n", scratch.c_str());
        else
            fs::remove_all(scratch);
        return held ? 0 : 1;
    }

    // Each worker takes every jobs-th seed of every class, in a process of its own.
    std::vector<pid_t> workers;
    for (int job = 0; job < jobs; ++job) {
        // A forked process gets a copy of text not yet written out, which could then appear twice.
        std::fflush(nullptr);
        const pid_t worker = fork();
        if (worker == 0) {
            for (size_t c = 0; c < scenarios.size(); ++c) {
                Figures figures;
                // With seeds 1-20 and three jobs, job 0 runs 1, 4, ... 19, job 1 runs 2, 5, ... 20
                // and job 2 runs 3, 6, ... 18. Each job has a folder of its own.
                for (uint64_t seed = first + static_cast<uint64_t>(job); seed <= last;
                     seed += static_cast<uint64_t>(jobs))
                    figures.add(syncmodel::runSeed(seed, scenarios[c], scratch / ("job" + std::to_string(job)), keep));
                // A worker shares no memory with its parent, so its figures travel in a file,
                // under the name the parent builds again below. A worker with no seed to run still
                // writes one.
                save(figures, scratch / ("job" + std::to_string(job) + "-" + std::to_string(c) + ".txt"));
            }
            // Ends the worker here, before it can go on with the parent's loop and fork workers
            // itself, and without the parent's exit handlers.
            _exit(0);
        }
        workers.push_back(worker);
    }
    bool allRan = true;
    for (const pid_t worker : workers) {
        int status = 0;
        waitpid(worker, &status, 0);
        // A worker ended by a signal has no exit status, hence WIFEXITED first. The loop goes on
        // after a failure, so all are waited for before their files are read.
        allRan = allRan && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool held = true;
    const std::string seeds = std::to_string(first) + "-" + std::to_string(last);
    for (size_t c = 0; c < scenarios.size(); ++c) {
        Figures total;
        for (int job = 0; job < jobs; ++job)
            total.add(load(scratch / ("job" + std::to_string(job) + "-" + std::to_string(c) + ".txt")));
        // report stands before `held`, so a class is still reported after an earlier one broke a
        // threshold.
        held = report(scenarios[c], seeds, total, findings) && held;
    }
    if (keep)
        std::printf("kept in %s\n", scratch.c_str());
    else
        fs::remove_all(scratch);
    // A worker that did not finish outweighs the thresholds, since the totals are then not those
    // of all seeds.
    return allRan ? (held ? 0 : 1) : 3;
}
