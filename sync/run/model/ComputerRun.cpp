/*
 * Runs one computer of the sync model as a child process and turns what it leaves behind into
 * values to check. runComputer builds the arguments and environment, appends the child's output to
 * a file, waits, and reads this run's part of that file. newestRun takes the sync log's text from
 * before and after a run and picks out the newest run's result and warnings; readBeforeWriting
 * works on the list of files seen. They share the path of the program to start, which
 * runCopyOfComputerProgram changes for later runs.
 */
#include "sync/run/model/ComputerRun.h"

#include <QString>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace syncmodel {

namespace fs = std::filesystem;

namespace {

std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

// Process-wide: the built program until runCopyOfComputerProgram puts a copy's path here.
std::string g_computerProgram = KESTRIN_SYNC_MODEL_COMPUTER;

// The text of a line of the log without its markup.
std::string plainText(const std::string& html)
{
    std::string text;
    bool inTag = false;
    for (const char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            text += c;
    }
    // Entities are decoded after the tags are gone, so a "<" that belongs to the text is not taken
    // for markup. "&amp;" comes last: "&amp;lt;" must end as the text "&lt;", not as "<". A
    // "&nbsp;" is dropped, not turned into a space.
    for (const auto& [entity, character] : {std::pair{"&nbsp;", ""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
            text.replace(at, std::string(entity).size(), character);
    }
    const size_t start = text.find_first_not_of(" \n\r\t");
    return start == std::string::npos ? std::string()
                                      : text.substr(start, text.find_last_not_of(" \n\r\t") - start + 1);
}

// The rest of the line after the first place the prefix occurs, which need not be the line's
// start; empty when it does not occur. A last line without a newline is taken to the end of the
// text.
std::string lineAfter(const std::string& text, const std::string& prefix)
{
    const size_t at = text.find(prefix);
    if (at == std::string::npos)
        return {};
    const size_t start = at + prefix.size();
    return text.substr(start, text.find('\n', start) - start);
}

// A line that one card was kept in two versions (changed on both sides, or differing where no base
// holds it) or renamed beside another card of its name tells of a conflict, not of what a merge may
// have lost or brought back: no warning. A copy that stays a card of its own although its side changed
// its source is one: the version kept beside it may hold what that side changed.
bool namesOneCardKeptTwice(const std::string& line)
{
    if (line.rfind("The card ", 0) != 0)
        return false;
    // Pieces of the log's own wording, matched literally: a message reworded in the log has to be
    // reworded here too, or its line starts to count as a warning.
    for (const char* said : {" was changed on both sides;", "differs between the two wallets, and without a last-sync",
                             "differs between the two wallets, and a change made to it in the synchronized file",
                             "has the name of another card in its category; it was renamed"})
        if (line.find(said) != std::string::npos)
            return true;
    return false;
}

// The card a line says was changed on both sides ("The card "L3n0" was changed on both sides; …"),
// empty for another line.
std::string cardChangedOnBothSides(const std::string& line)
{
    const std::string opening = "The card \"", closing = "\" was changed on both sides;";
    const size_t end = line.find(closing);
    if (line.rfind(opening, 0) != 0 || end == std::string::npos)
        return {};
    return line.substr(opening.size(), end - opening.size());
}

// Keeps the printed order, which readBeforeWriting depends on. "log /l", "read /a", "wrote /b"
// give two entries, /a as read and /b as written; lines with another opening are passed over.
std::vector<FileSeen> filesSeenIn(const std::string& printed)
{
    std::vector<FileSeen> seen;
    for (size_t start = 0; start < printed.size();) {
        size_t end = printed.find('\n', start);
        // A killed child may leave a last line without its newline; it is still taken.
        if (end == std::string::npos)
            end = printed.size();
        const std::string line = printed.substr(start, end - start);
        for (const auto& [prefix, read] : {std::pair{"read ", true}, {"wrote ", false}})
            if (line.starts_with(prefix))
                seen.push_back({read, line.substr(std::string(prefix).size())});
        start = end + 1;
    }
    return seen;
}

} // namespace

// What was read before the last commit of the written file: the first loop runs on past earlier
// commits. Read a, wrote w, read b, wrote w, read c gives a and b. When the file was never
// written, every read is returned.
std::vector<fs::path> readBeforeWriting(const std::vector<FileSeen>& seen, const fs::path& written)
{
    auto end = seen.end();
    for (auto at = seen.begin(); at != seen.end(); ++at)
        if (!at->read && at->path == written)
            end = at;
    std::vector<fs::path> read;
    for (auto at = seen.begin(); at != end; ++at)
        if (at->read)
            read.push_back(at->path);
    return read;
}

std::string bytesOf(const fs::path& file)
{
    // In blocks: a character at a time, the model's own checks spent more processor time reading
    // the files than on anything else.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    // A file that is empty or cannot be opened inserts nothing, and the result is an empty string.
    all << in.rdbuf();
    return std::move(all).str();
}

// The folder must exist, and the copy must stay there as long as runComputer is called. The source
// is the built program even on a second call; a failed copy throws before the path is changed.
void runCopyOfComputerProgram(const fs::path& folder)
{
    const fs::path copy = folder / fs::path(KESTRIN_SYNC_MODEL_COMPUTER).filename();
    fs::copy_file(KESTRIN_SYNC_MODEL_COMPUTER, copy, fs::copy_options::overwrite_existing);
    g_computerProgram = copy.string();
}

// Blocks until the child has ended. The outcome carries only a status text when the child could
// not be started.
ComputerRunOutcome runComputer(const ComputerRunRequest& request)
{
    // The order is the one the program's main reads. The folder count tells it where the folders
    // stop and the typed passwords begin: with two folders, arguments 6 and 7 are folders and 8 is
    // the first typed password.
    std::vector<std::string> arguments{g_computerProgram,
                                       request.wallet.string(),
                                       narrow(request.password),
                                       std::to_string(request.killAt),
                                       std::to_string(request.clockOffset),
                                       std::to_string(request.folders.size())};
    for (const fs::path& folder : request.folders)
        arguments.push_back(folder.string());
    for (const std::wstring& typed : request.typedPasswords)
        arguments.push_back(narrow(typed));
    // These pointers lead into the strings of arguments, which must not grow or change from here
    // until the spawn. The same holds for envp and environment below, so both lists are completed
    // first.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        // Inherited values are left out, as a name listed twice could still give the child the
        // caller's own folders.
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0)
            environment.push_back(entry);
    }
    const fs::path& home = request.home;
    // A temporary folder of the computer's own, beside its home (a copied home does not take it):
    // a sync log kept there when the home's is not writable, shared, would be read as another
    // computer's run, or as none.
    const fs::path temporary = home.parent_path() / "tmp";
    fs::create_directories(temporary);
    environment.push_back("TMPDIR=" + temporary.string());
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    environment.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    environment.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
    // One folder to a line, since the child splits the value at newlines. It compares whole
    // strings with the links' locations, so a folder must be spelled as it was when its link was
    // made.
    std::string unreachable = "SYNC_MODEL_UNREACHABLE=";
    for (const fs::path& folder : request.unreachable)
        unreachable += folder.string() + "\n";
    environment.push_back(unreachable);
    std::string relinked = "SYNC_MODEL_RELINKED=";
    for (const fs::path& folder : request.relinked)
        relinked += folder.string() + "\n";
    environment.push_back(relinked);
    environment.push_back("SYNC_MODEL_FRESH_WRITERS_KEPT=" + std::to_string(request.freshWritersKept));
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    ComputerRunOutcome outcome;
    const std::string output = request.output.string();
    // The output file gathers several runs; its size before the start marks where this run's lines
    // begin.
    const size_t seen = fs::exists(request.output) ? fs::file_size(request.output) : 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened first, because the next action makes standard error a duplicate of
    // it.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    // The error comes back as the return value, and the path is used as given, without a search
    // through PATH.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        outcome.status = "could not start " + std::string(argv[0]);
        return outcome;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A SIGKILL counts as the model's kill only when one was asked for; with killAt 0 it falls
    // through to the last branch.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && request.killAt != 0) {
        outcome.killed = true;
        outcome.status = "killed at flush or rename " + std::to_string(request.killAt);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) >= 11 && WEXITSTATUS(status) <= 13) {
        // The program exits with 10 plus the run's result, so 12 is result 2. Its exits 2 (bad
        // arguments) and 3 (no link) stay below this range and are not mistaken for results.
        outcome.result = WEXITSTATUS(status) - 10;
        outcome.status = outcome.result == 1 ? "SUCCESS" : outcome.result == 2 ? "finished with messages" : "FAILED";
    } else {
        // This is the raw wait status, not the exit code: exit 3 shows as 768 on Linux.
        outcome.status = "ended with status " + std::to_string(status);
    }
    const std::string all = bytesOf(request.output);
    // Should the file have become shorter than it was, all of it is taken, since substr would
    // throw.
    const std::string printed = seen <= all.size() ? all.substr(seen) : all;
    outcome.log = lineAfter(printed, "log ");
    outcome.askedToMergeAnother = printed.find("asked: merge another wallet") != std::string::npos;
    outcome.filesSeen = filesSeenIn(printed);
    const std::string count = lineAfter(printed, "flushes and renames ");
    // The child prints the count after its run, so 0 here may also mean that it was killed before
    // that.
    outcome.flushesAndRenames = count.empty() ? 0 : std::stoull(count);
    return outcome;
}

// An empty or unchanged log means the run wrote nothing, and the RunLog goes back as constructed.
RunLog newestRun(const std::string& before, const std::string& after)
{
    RunLog run;
    if (after.empty() || after == before)
        return run;
    // The log puts each run above the older ones, from its start line to its end line. A killed run
    // wrote no end line: its lines stop where the run before it starts, whose lines are not its own.
    const size_t ended = after.find("Sync Ended");
    const size_t started = after.find("Sync Starting");
    const size_t olderRun = started == std::string::npos ? started : after.find("Sync Starting", started + 1);
    size_t end = ended == std::string::npos ? after.size() : after.find('\n', ended);
    // A second start before the first end line means that end line is the older run's. With starts
    // at 40 and 900 and an end at 1500, the text is cut at 900; with an end at 700, it runs to
    // that line's newline.
    if (olderRun != std::string::npos && (ended == std::string::npos || olderRun < ended))
        end = olderRun;
    run.written = true;
    const std::string text = after.substr(0, end);
    std::string location;
    for (size_t start = 0; start < text.size();) {
        size_t stop = text.find("<br/>", start);
        if (stop == std::string::npos)
            stop = text.size();
        const std::string line = text.substr(start, stop - start);
        // Steps over the five characters of "<br/>"; after the last piece this passes the end of
        // the text and stops the loop.
        start = stop + 5;
        const std::string plain = plainText(line);
        if (plain.find("SYNC RESULT") != std::string::npos)
            run.resultLine = plain;
        // The last " with " is the one that counts, so a wallet named "A with B" does not cut the
        // location short. The location holds for the lines that follow, until the next "Syncing"
        // line.
        if (const size_t with = plain.rfind(" with "); plain.rfind("Syncing ", 0) == 0 && with != std::string::npos)
            location = plainText(plain.substr(with + 6));
        if (plain.find(" was kept once and deletions were applied.") != std::string::npos)
            run.keptOnceAt.push_back(location);
        // The colour is looked for in the raw line, as plainText has removed the markup from the
        // other.
        if (line.find("color:blue") != std::string::npos || line.find("color:red") != std::string::npos) {
            run.warnings.push_back(plain);
            // Each flag here stays set once a line has set it. A line about a card kept twice is
            // listed among the warnings but does not set warned.
            run.warned = run.warned || !namesOneCardKeptTwice(plain);
            run.namesSharedWriter =
                run.namesSharedWriter || plain.find("holds a sync made under this computer's sync record that this "
                                                    "computer did not make") != std::string::npos;
            if (std::string card = cardChangedOnBothSides(plain); !card.empty())
                run.changedOnBothSides.push_back({location, std::move(card)});
            run.namesWalletPutBack =
                run.namesWalletPutBack ||
                plain.find("(it was put back from a backup or copied from elsewhere)") != std::string::npos;
            run.namesCopyOfThisWallet =
                run.namesCopyOfThisWallet ||
                (plain.find("(a copy of this wallet, or of this computer's home folder") != std::string::npos ||
                 plain.find("(a copy of this wallet taken then, on another computer or put back since)") !=
                     std::string::npos);
            run.namesWalletCopiedFrom =
                run.namesWalletCopiedFrom ||
                plain.find("this wallet was copied from that computer (or put back from a backup)") !=
                    std::string::npos;
            run.namesSyncDataPutBack =
                run.namesSyncDataPutBack ||
                plain.find("(the sync data folder was put back from a backup, or copied from elsewhere)") !=
                    std::string::npos;
            run.namesSyncDataPutBackOrStop =
                run.namesSyncDataPutBackOrStop ||
                plain.find("(the sync data folder was put back from a backup or copied from elsewhere, or that sync "
                           "stopped before it kept its record)") != std::string::npos;
            run.namesOlderVersion = run.namesOlderVersion ||
                                    plain.find("was written by an older version of this program") != std::string::npos;
        }
    }
    return run;
}

} // namespace syncmodel
