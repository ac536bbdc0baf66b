// The sync model's long run: seeds of each scenario class, their figures printed per class.
//
//   sync_model [--seeds FIRST-LAST] [--classes plain,restores,copied-home,older-writer,all]
//              [--jobs N] [--findings FILE] [--scratch FOLDER] [--verbose]
#include "sync/run/model/SyncModel.h"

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

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// A worker's figures as one line, then its findings, each ending with a line "--".
void save(const syncmodel::Figures& figures, const fs::path& file)
{
    std::ofstream out(file);
    out << figures.seeds << ' ' << figures.lostCards << ' ' << figures.olderPasswords << ' ' << figures.deletionsBack
        << ' ' << figures.editsDoubled << ' ' << figures.kills << ' ' << figures.failedSyncs << ' '
        << figures.mergeQuestions << ' ' << figures.unsettled << '\n';
    for (const std::string& finding : figures.findings)
        out << finding << "\n--\n";
}

syncmodel::Figures load(const fs::path& file)
{
    syncmodel::Figures figures;
    std::ifstream in(file);
    in >> figures.seeds >> figures.lostCards >> figures.olderPasswords >> figures.deletionsBack >>
        figures.editsDoubled >> figures.kills >> figures.failedSyncs >> figures.mergeQuestions >> figures.unsettled;
    std::string line, finding;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line == "--") {
            figures.findings.push_back(finding);
            finding.clear();
        } else {
            finding += (finding.empty() ? "" : "\n") + line;
        }
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t first = 1, last = 20;
    std::vector<std::string> classes{"plain", "restores", "copied-home", "older-writer"};
    int jobs = 1;
    bool verbose = false;
    std::string findingsFile;
    fs::path scratch = fs::temp_directory_path() / ("sync-model-" + std::to_string(getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--seeds") {
            const std::vector<std::string> range = split(value, '-');
            first = std::strtoull(range.empty() ? "1" : range[0].c_str(), nullptr, 10);
            last = range.size() > 1 ? std::strtoull(range[1].c_str(), nullptr, 10) : first;
            ++i;
        } else if (option == "--classes") {
            classes = split(value, ',');
            ++i;
        } else if (option == "--jobs") {
            jobs = std::max(1, std::atoi(value));
            ++i;
        } else if (option == "--findings") {
            findingsFile = value;
            ++i;
        } else if (option == "--scratch") {
            scratch = value;
            ++i;
        } else if (option == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seeds FIRST-LAST] [--classes plain,restores,copied-home,older-writer,all] "
                         "[--jobs N] [--findings FILE] [--scratch FOLDER] [--verbose]\n",
                         argv[0]);
            return 2;
        }
    }
    std::vector<syncmodel::Scenario> scenarios;
    for (const std::string& name : classes) {
        syncmodel::Scenario scenario;
        if (!syncmodel::scenarioNamed(name, scenario)) {
            std::fprintf(stderr, "unknown scenario class %s\n", name.c_str());
            return 2;
        }
        scenarios.push_back(scenario);
    }
    fs::create_directories(scratch);
    // Each worker takes every jobs-th seed of every class, in a process of its own.
    std::vector<pid_t> workers;
    for (int job = 0; job < jobs; ++job) {
        std::fflush(nullptr);
        const pid_t worker = fork();
        if (worker == 0) {
            for (size_t c = 0; c < scenarios.size(); ++c) {
                syncmodel::Figures figures;
                for (uint64_t seed = first + static_cast<uint64_t>(job); seed <= last; seed += static_cast<uint64_t>(jobs))
                    figures.add(syncmodel::runSeed(seed, scenarios[c], scratch / ("job" + std::to_string(job)), verbose));
                save(figures, scratch / ("job" + std::to_string(job) + "-" + std::to_string(c) + ".txt"));
            }
            _exit(0);
        }
        workers.push_back(worker);
    }
    bool allRan = true;
    for (const pid_t worker : workers) {
        int status = 0;
        waitpid(worker, &status, 0);
        allRan = allRan && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::ofstream findings;
    if (!findingsFile.empty())
        findings.open(findingsFile, std::ios::app);
    bool clean = true;
    for (size_t c = 0; c < scenarios.size(); ++c) {
        syncmodel::Figures total;
        for (int job = 0; job < jobs; ++job)
            total.add(load(scratch / ("job" + std::to_string(job) + "-" + std::to_string(c) + ".txt")));
        std::printf("%-12s seeds %llu-%llu (%d ran): lost cards %d, older passwords %d, deletions brought back %d, "
                    "edits doubled %d; kills %d, failed syncs %d, merge questions %d, unsettled %d, seeds with findings %zu\n",
                    scenarios[c].name.c_str(), static_cast<unsigned long long>(first),
                    static_cast<unsigned long long>(last), total.seeds, total.lostCards, total.olderPasswords,
                    total.deletionsBack, total.editsDoubled, total.kills, total.failedSyncs, total.mergeQuestions,
                    total.unsettled, total.findings.size());
        clean = clean && total.clean();
        for (const std::string& finding : total.findings) {
            if (findings.is_open())
                findings << finding << '\n';
            else
                std::printf("%s\n", finding.c_str());
        }
    }
    if (!verbose)
        fs::remove_all(scratch);
    return allRan ? (clean ? 0 : 1) : 3;
}
