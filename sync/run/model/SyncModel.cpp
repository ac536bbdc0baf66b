#include "sync/run/model/SyncModel.h"

#include "sync/CopyMarks.h"
#include "sync/testing/TestWallet.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <QString>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace syncmodel {

namespace fs = std::filesystem;

void Figures::add(const Figures& other)
{
    seeds += other.seeds;
    lostCards += other.lostCards;
    olderPasswords += other.olderPasswords;
    deletionsBack += other.deletionsBack;
    editsDoubled += other.editsDoubled;
    kills += other.kills;
    failedSyncs += other.failedSyncs;
    mergeQuestions += other.mergeQuestions;
    unsettled += other.unsettled;
    findings.insert(findings.end(), other.findings.begin(), other.findings.end());
}

bool scenarioNamed(const std::string& name, Scenario& scenario)
{
    scenario = Scenario{};
    scenario.name = name;
    if (name == "plain")
        return true;
    if (name == "restores")
        scenario.restores = true;
    else if (name == "copied-home")
        scenario.copiedHome = true;
    else if (name == "older-writer")
        scenario.olderWriter = true;
    else if (name == "all")
        scenario.restores = scenario.copiedHome = scenario.olderWriter = true;
    else if (name == "restored-wallet" || name == "copied-home-race" || name == "race-after-read" ||
             name == "marks-only" || name == "fast-clock-password" || name == "kills")
        scenario.attack = name == "copied-home-race" ? "copied-home" : name;
    else
        return false;
    scenario.olderWriter = scenario.olderWriter || name == "marks-only";
    return true;
}

namespace {

std::wstring wide(const fs::path& path) { return QString::fromStdString(path.string()).toStdWString(); }
std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

struct Card {
    uint64_t id = 0;
    std::wstring name, notes;
};

// Every card of a wallet file with its notes; false when the password does not open it.
bool readCards(const fs::path& path, const std::wstring& password, std::vector<Card>& cards)
{
    cards.clear();
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(wide(path).c_str(), created, 4, 0) || wallet.providePassword(password.c_str())) {
        wallet.close();
        return false;
    }
    wallet.loadCategories();
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DBWallet::DDCardRec& card) override
        {
            wchar_t name[128] = {}, notes[128] = {};
            card.GetCharField(DBWallet::DDCardRec::NAME, name, 128);
            card.GetCharField(DBWallet::DDCardRec::NOTES, notes, 128);
            found.push_back({static_cast<uint64_t>(card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID)), name, notes});
            return 0;
        }
        bool wantsDecryptedCards() const override { return true; }
        std::vector<Card> found;
    } lister;
    wallet.forEachCard(lister, true);
    wallet.close();
    cards = std::move(lister.found);
    return true;
}

bool opens(const fs::path& path, const std::wstring& password)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    const bool unlocked = wallet.openFile(wide(path).c_str(), created, 4, 0) == 0 &&
                          wallet.providePassword(password.c_str()) == 0;
    wallet.close();
    return unlocked;
}

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    const fs::path temporary = path.string() + ".carried";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(temporary, path);
}

struct Computer {
    std::string name;
    fs::path root;
    fs::path home() const { return root / "home"; }
    fs::path wallet() const { return home() / "wallet" / "Home.wlt"; }
    fs::path replica() const { return root / "replica"; }
    fs::path copy() const { return replica() / "Home.wlt"; }
    std::wstring password;
    int64_t clockAhead = 0;
    // A computer of an older version: what it writes at the location keeps only marks.
    bool olderVersion = false;
    // The service's version the replica holds, and its bytes as delivered: other bytes are an upload.
    size_t delivered = 0;
    std::string deliveredBytes;
    struct Backup {
        fs::path file;
        std::wstring password;
    };
    std::vector<Backup> backups;
    // How much of its runs' output was read.
    size_t outputSeen = 0;
};

// How a value a user gave a card went: edited, deleted, or dropped by the user's own restore of a
// backup from before it, while no other place held it.
enum class Superseded { Edit, Delete, Restored };

class World {
public:
    World(uint64_t seed, const Scenario& scenario, fs::path root, bool verbose)
        : m_seed(seed), m_scenario(scenario), m_root(std::move(root)), m_random(seed * 7919 + 17), m_verbose(verbose),
          m_clock(std::time(nullptr))
    {
    }

    Figures run();

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    void note(const std::string& line)
    {
        m_events.push_back(line);
        if (m_verbose)
            std::fprintf(stderr, "  %s\n", line.c_str());
    }
    std::wstring token(char kind) { return std::wstring(1, static_cast<wchar_t>(kind)) + std::to_wstring(++m_tokens); }

    Computer& newComputer(const std::string& name);
    bool sync(Computer& computer, bool mayKill);
    // On a conflict the service keeps this upload or the other: by a coin, or as `keep` says.
    void upload(Computer& computer, int keep = -1);
    void deliver(Computer& computer);
    bool localChange(const Computer& computer) const
    {
        return fs::exists(computer.copy()) && bytesOf(computer.copy()) != computer.deliveredBytes;
    }
    std::wstring openingPassword(const fs::path& path, const std::wstring& first) const;
    void userAction(Computer& computer);
    void userEdit(Computer& computer, char kind);
    void changePassword(Computer& computer);
    void backup(Computer& computer);
    void restoreLocal(Computer& computer);
    void restoreFolder();
    std::set<std::wstring> valuesHeldBesides(const Computer& computer);
    void copyHome(Computer* from = nullptr);
    void keepOnlyMarks(Computer& computer);
    void settle();
    void start(size_t computers);
    void randomSteps();
    void attack(const std::string& name);
    void inStep();
    void check(Figures& figures);

    uint64_t m_seed;
    Scenario m_scenario;
    fs::path m_root;
    std::mt19937_64 m_random;
    bool m_verbose;
    std::time_t m_clock;
    std::vector<std::unique_ptr<Computer>> m_computers;
    std::vector<std::string> m_versions; // the service's uploads, the current one last
    std::vector<std::string> m_events;
    int m_tokens = 0;
    std::set<std::wstring> m_made;                      // every value a user gave a card
    std::map<std::wstring, Superseded> m_superseded;    // values a user then edited or deleted
    std::vector<std::wstring> m_passwords;              // in the order they were set
    std::set<std::wstring> m_replacedPasswords;
    bool m_homeCopied = false;
    uint64_t m_killAt = 0; // the flush every killable sync is killed at; 0: by chance
    Figures m_figures;
};

Computer& World::newComputer(const std::string& name)
{
    auto computer = std::make_unique<Computer>();
    computer->name = name;
    computer->root = m_root / name;
    fs::create_directories(computer->home() / "wallet");
    fs::create_directories(computer->replica());
    m_computers.push_back(std::move(computer));
    return *m_computers.back();
}

std::wstring World::openingPassword(const fs::path& path, const std::wstring& first) const
{
    if (!first.empty() && opens(path, first))
        return first;
    for (auto it = m_passwords.rbegin(); it != m_passwords.rend(); ++it)
        if (*it != first && opens(path, *it))
            return *it;
    return std::wstring();
}

// Sync Now on the computer, in a process with the computer's home; a kill at a random flush maybe.
bool World::sync(Computer& computer, bool mayKill)
{
    const uint64_t killAt =
        !mayKill ? 0 : m_killAt != 0 ? m_killAt : m_scenario.kills && chance(0.15) ? 1 + pick(14) : 0;
    const int64_t offset = static_cast<int64_t>(m_clock - std::time(nullptr)) + computer.clockAhead;
    std::vector<std::string> arguments{KESTRIN_SYNC_MODEL_COMPUTER, computer.wallet().string(),
                                       computer.replica().string(), narrow(computer.password),
                                       std::to_string(killAt), std::to_string(offset)};
    for (auto it = m_passwords.rbegin(); it != m_passwords.rend(); ++it)
        arguments.push_back(narrow(*it));
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const fs::path home = computer.home();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    environment.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    environment.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string output = (computer.root / "runs.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        note("could not start " + std::string(argv[0]));
        ++m_figures.failedSyncs;
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string outcome;
    bool ok = false;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && killAt != 0) {
        ++m_figures.kills;
        outcome = "killed at flush " + std::to_string(killAt);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) >= 11 && WEXITSTATUS(status) <= 13) {
        const int result = WEXITSTATUS(status) - 10;
        outcome = result == 1 ? "SUCCESS" : result == 2 ? "finished with messages" : "FAILED";
        ok = result != 3;
        if (!ok)
            ++m_figures.failedSyncs;
    } else {
        outcome = "ended with status " + std::to_string(status);
        ++m_figures.failedSyncs;
    }
    const std::string log = bytesOf(output);
    const size_t seen = computer.outputSeen;
    computer.outputSeen = log.size();
    if (log.find("asked: merge another wallet", seen) != std::string::npos) {
        ++m_figures.mergeQuestions;
        outcome += ", asked to merge another wallet";
    }
    if (computer.olderVersion && killAt == 0 && localChange(computer)) {
        keepOnlyMarks(computer);
        outcome += " (an older version: only marks kept)";
    }
    // The run may have taken another password from the folder's copy.
    const std::wstring now = openingPassword(computer.wallet(), computer.password);
    if (!now.empty() && now != computer.password) {
        outcome += ", wallet now opens with " + narrow(now);
        computer.password = now;
    }
    note(computer.name + " syncs: " + outcome);
    return ok;
}

void World::upload(Computer& computer, int keep)
{
    if (!localChange(computer))
        return;
    const std::string bytes = bytesOf(computer.copy());
    if (computer.delivered == m_versions.size() || (keep < 0 ? chance(0.5) : keep == 1)) {
        const bool race = computer.delivered != m_versions.size();
        m_versions.push_back(bytes);
        computer.delivered = m_versions.size();
        computer.deliveredBytes = bytes;
        note("service takes " + computer.name + "'s upload as v" + std::to_string(m_versions.size()) +
             (race ? " (conflict: the other upload dropped)" : ""));
    } else {
        writeBytes(computer.copy(), m_versions.back());
        computer.delivered = m_versions.size();
        computer.deliveredBytes = m_versions.back();
        note("service drops " + computer.name + "'s upload (conflict), puts v" + std::to_string(m_versions.size()) +
             " in its replica");
    }
}

void World::deliver(Computer& computer)
{
    if (localChange(computer) || computer.delivered == m_versions.size() || m_versions.empty())
        return;
    writeBytes(computer.copy(), m_versions.back());
    computer.delivered = m_versions.size();
    computer.deliveredBytes = m_versions.back();
    note("service brings v" + std::to_string(m_versions.size()) + " to " + computer.name);
}

void World::userEdit(Computer& computer, char kind)
{
    std::vector<Card> cards;
    if (!readCards(computer.wallet(), computer.password, cards)) {
        note(computer.name + "'s user cannot open the wallet");
        return;
    }
    synctesting::TestWallet wallet(wide(computer.wallet()), 13, nullptr);
    if (wallet.wallet.providePassword(computer.password.c_str()) != 0)
        return;
    if (kind == 'a' || cards.empty()) {
        const std::wstring value = token('a');
        if (wallet.addCard((L"Card " + value).c_str(), 0, value.c_str()) != 0) {
            m_made.insert(value);
            note(computer.name + " adds card " + narrow(value));
        }
        return;
    }
    const Card& card = cards[pick(cards.size())];
    if (kind == 'e') {
        const std::wstring value = token('e');
        if (wallet.editNotes(card.id, value.c_str()) == 0) {
            m_made.insert(value);
            m_superseded.emplace(card.notes, Superseded::Edit);
            note(computer.name + " edits " + narrow(card.name) + ": " + narrow(card.notes) + " -> " + narrow(value));
        }
        return;
    }
    if (wallet.change([&] { return wallet.wallet.deleteCard(static_cast<int64_t>(card.id), true, nullptr); }) == 0) {
        m_superseded[card.notes] = Superseded::Delete;
        note(computer.name + " deletes " + narrow(card.name) + " (" + narrow(card.notes) + ")");
    }
}

void World::changePassword(Computer& computer)
{
    const std::wstring next = L"p" + std::to_wstring(m_passwords.size());
    synctesting::TestWallet wallet(wide(computer.wallet()), 13, nullptr);
    if (wallet.wallet.providePassword(computer.password.c_str()) != 0)
        return;
    // The wallet dates the password by the system's clock (and after the one it replaces); this
    // computer's clock is the model's, maybe a day ahead of it.
    const auto clock = static_cast<uint32_t>(m_clock + computer.clockAhead);
    const uint32_t changed = wallet.change([&]() -> uint32_t {
        if (const uint32_t code = wallet.wallet.setPassword(next.c_str()))
            return code;
        uint32_t stamped = 0;
        if (const uint32_t code = wallet.wallet.getPasswordSetTime(stamped))
            return code;
        return stamped < clock ? wallet.wallet.setPasswordSetTime(clock) : 0;
    });
    if (changed != 0)
        return;
    m_replacedPasswords.insert(computer.password);
    m_passwords.push_back(next);
    note(computer.name + " changes the password " + narrow(computer.password) + " -> " + narrow(next) +
         (computer.clockAhead ? " (its clock a day ahead)" : ""));
    computer.password = next;
}

void World::userAction(Computer& computer)
{
    if (!fs::exists(computer.wallet()))
        return;
    const size_t roll = pick(100);
    if (roll < 38)
        userEdit(computer, 'a');
    else if (roll < 68)
        userEdit(computer, 'e');
    else if (roll < 88)
        userEdit(computer, 'd');
    else
        changePassword(computer);
}

void World::backup(Computer& computer)
{
    const fs::path file = computer.root / ("backup-" + std::to_string(computer.backups.size()) + ".wlt");
    fs::copy_file(computer.wallet(), file, fs::copy_options::overwrite_existing);
    computer.backups.push_back({file, computer.password});
    note(computer.name + " backs up its wallet");
}

void World::restoreLocal(Computer& computer)
{
    if (computer.backups.empty())
        return;
    const Computer::Backup& chosen = computer.backups[pick(computer.backups.size())];
    std::vector<Card> before, after;
    readCards(computer.wallet(), computer.password, before);
    fs::copy_file(chosen.file, computer.wallet(), fs::copy_options::overwrite_existing);
    readCards(computer.wallet(), chosen.password, after);
    std::set<std::wstring> kept;
    for (const Card& card : after)
        kept.insert(card.notes);
    const std::set<std::wstring> elsewhere = valuesHeldBesides(computer);
    for (const Card& card : before)
        if (!kept.count(card.notes) && !elsewhere.count(card.notes))
            m_superseded.emplace(card.notes, Superseded::Restored);
    computer.password = chosen.password;
    note(computer.name + " restores its wallet from " + chosen.file.filename().string() + ", then edits it four times");
    for (int i = 0; i < 4; ++i)
        userEdit(computer, i % 2 ? 'a' : 'e');
}

// The values of every other wallet, replica and upload.
std::set<std::wstring> World::valuesHeldBesides(const Computer& computer)
{
    std::set<std::wstring> values;
    const auto take = [&](const fs::path& file, const std::wstring& first) {
        std::vector<Card> cards;
        if (fs::exists(file) && readCards(file, openingPassword(file, first), cards))
            for (const Card& card : cards)
                values.insert(card.notes);
    };
    for (const auto& other : m_computers) {
        if (other.get() != &computer)
            take(other->wallet(), other->password);
        take(other->copy(), other->password);
    }
    const fs::path file = m_root / "upload.wlt";
    for (const std::string& version : m_versions) {
        writeBytes(file, version);
        take(file, std::wstring());
    }
    return values;
}

void World::restoreFolder()
{
    if (m_versions.size() < 3)
        return;
    const size_t older = pick(m_versions.size() - 1);
    m_versions.push_back(m_versions[older]);
    note("the folder's file is restored from v" + std::to_string(older + 1) + " as v" + std::to_string(m_versions.size()));
}

void World::copyHome(Computer* source)
{
    Computer& from = source ? *source : *m_computers[pick(m_computers.size())];
    Computer& to = newComputer(from.name + "'");
    fs::remove_all(to.home());
    fs::copy(from.home(), to.home(), fs::copy_options::recursive);
    to.password = from.password;
    to.backups.clear();
    note(from.name + "'s home folder copied to a new computer " + to.name);
    deliver(to);
    m_homeCopied = true;
}

// What a version that keeps only marks leaves at the location: a new mark in front of the marks,
// written over the start of the counts, which then read as none.
void World::keepOnlyMarks(Computer& computer)
{
    const std::wstring password = openingPassword(computer.copy(), computer.password);
    if (password.empty())
        return;
    synctesting::TestWallet wallet(wide(computer.copy()), 13, nullptr);
    if (wallet.wallet.providePassword(password.c_str()) != 0)
        return;
    std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
    wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
    const size_t markBytes = marks.empty() ? 0 : 6 + 8 * (bytes[4] | size_t(bytes[5]) << 8);
    std::vector<uint8_t> section = marks.toBytes();
    const std::vector<uint8_t> written =
        Sync::CopyMarks::fromBytes(bytes.data(), markBytes).after(Sync::CopyMarks::newMark()).toBytes();
    if (section.size() < written.size())
        section.resize(written.size());
    std::copy(written.begin(), written.end(), section.begin());
    wallet.change([&] { return wallet.wallet.writeSettingsSection(section.data(), static_cast<uint32_t>(section.size())); });
}

// Every computer syncs in turn, the service carrying each upload before the next, until a whole
// round uploads nothing.
void World::settle()
{
    note("-- all settle --");
    for (auto& computer : m_computers)
        upload(*computer);
    for (int round = 0; round < 5; ++round) {
        bool uploaded = false;
        for (auto& computer : m_computers) {
            deliver(*computer);
            m_clock += 60;
            sync(*computer, false);
            uploaded = uploaded || localChange(*computer);
            upload(*computer);
        }
        if (!uploaded && round > 0)
            return;
    }
    note("still uploading after five rounds");
}

void World::check(Figures& figures)
{
    std::set<std::wstring> deletedBack, editedBack, twice;
    std::map<std::wstring, std::string> lost; // value -> the computers that lack it
    for (auto& computer : m_computers) {
        std::vector<Card> cards;
        if (!readCards(computer->wallet(), computer->password, cards)) {
            ++figures.unsettled;
            figures.findings.push_back("seed " + std::to_string(m_seed) + ": " + computer->name +
                                       "'s wallet does not open with " + narrow(computer->password));
            continue;
        }
        std::map<std::wstring, int> held;
        for (const Card& card : cards)
            ++held[card.notes];
        for (const std::wstring& value : m_made)
            if (!m_superseded.count(value) && !held.count(value))
                lost[value] += " " + computer->name;
        for (const auto& [value, times] : held) {
            const auto replaced = m_superseded.find(value);
            if (replaced != m_superseded.end() && replaced->second != Superseded::Restored)
                (replaced->second == Superseded::Delete ? deletedBack : editedBack).insert(value);
            else if (times > 1)
                twice.insert(value);
        }
        if (m_replacedPasswords.count(computer->password)) {
            ++figures.olderPasswords;
            figures.findings.push_back("seed " + std::to_string(m_seed) + " (" + m_scenario.name + "): " +
                                       computer->name + "'s wallet opens with the replaced password " +
                                       narrow(computer->password));
        }
    }
    figures.lostCards += static_cast<int>(lost.size());
    figures.deletionsBack += static_cast<int>(deletedBack.size());
    figures.editsDoubled += static_cast<int>(editedBack.size() + twice.size());
    if (lost.empty() && deletedBack.empty() && editedBack.empty() && twice.empty())
        return;
    const auto listed = [](const std::set<std::wstring>& values) {
        std::string text;
        for (const std::wstring& value : values)
            text += " " + narrow(value);
        return text;
    };
    std::string line = "seed " + std::to_string(m_seed) + " (" + m_scenario.name + "):";
    for (const auto& [value, where] : lost)
        line += " lost " + narrow(value) + " (on" + where + ");";
    if (!deletedBack.empty())
        line += " deleted but back" + listed(deletedBack) + ";";
    if (!editedBack.empty())
        line += " edited away but back" + listed(editedBack) + ";";
    if (!twice.empty())
        line += " kept twice" + listed(twice) + ";";
    line += "\n    events:";
    for (const std::string& event : m_events)
        line += "\n      " + event;
    figures.findings.push_back(line);
}

// The first computer makes the wallet and the folder's copy; the others make theirs from it.
void World::start(size_t computers)
{
    for (size_t i = 0; i < computers; ++i)
        newComputer(std::string(1, static_cast<char>('A' + i)));
    Computer& first = *m_computers.front();
    m_passwords.push_back(L"p0");
    {
        synctesting::TestWallet wallet(wide(first.wallet()), 13, L"p0");
        for (int i = 0; i < 5; ++i) {
            const std::wstring value = token('a');
            wallet.addCard((L"Card " + value).c_str(), 0, value.c_str());
            m_made.insert(value);
        }
    }
    for (auto& computer : m_computers)
        computer->password = L"p0";
    note(first.name + " makes the wallet with 5 cards");
    if (m_scenario.olderWriter) {
        Computer& older = *m_computers.back();
        older.olderVersion = true;
        note(older.name + " runs an older version that keeps only marks");
    }
    inStep();
}

// Each computer in turn: the service brings the newest upload, the computer syncs, the service
// takes its upload.
void World::inStep()
{
    for (auto& computer : m_computers) {
        deliver(*computer);
        m_clock += 60;
        sync(*computer, false);
        upload(*computer);
    }
}

void World::randomSteps()
{
    if (m_scenario.fastClock && chance(0.5)) {
        Computer& fast = *m_computers[pick(m_computers.size())];
        fast.clockAhead = 86400;
        note(fast.name + "'s clock runs a day ahead");
    }
    const int steps = 24;
    for (int step = 0; step < steps; ++step) {
        m_clock += 60;
        Computer& computer = *m_computers[pick(m_computers.size())];
        const size_t roll = pick(100);
        if (roll < 36) {
            userAction(computer);
        } else if (roll < 64) {
            sync(computer, true);
        } else if (roll < 78) {
            upload(computer);
        } else if (roll < 90) {
            deliver(computer);
        } else {
            std::vector<int> extras;
            if (m_scenario.restores)
                extras.insert(extras.end(), {0, 0, 1, 2});
            if (m_scenario.copiedHome && !m_homeCopied)
                extras.push_back(3);
            if (extras.empty()) {
                userAction(computer);
                continue;
            }
            switch (extras[pick(extras.size())]) {
            case 0: backup(computer); break;
            case 1: restoreLocal(computer); break;
            case 2: restoreFolder(); break;
            case 3: copyHome(); break;
            }
        }
    }
}

// The known attacks on descent, each as one fixed script.
void World::attack(const std::string& name)
{
    Computer& a = *m_computers[0];
    Computer& b = *m_computers[1];
    const auto work = [&](Computer& computer) {
        userEdit(computer, 'a');
        userEdit(computer, 'a');
        userEdit(computer, 'e');
        userEdit(computer, 'd');
    };
    if (name == "restored-wallet") {
        // A's wallet put back from a backup taken before its last sync, then edited four times.
        backup(a);
        work(b);
        inStep();
        inStep();
        restoreLocal(a);
        sync(a, false);
        upload(a);
    } else if (name == "copied-home") {
        // A's home copied to A'; each syncs its own replica twice; the service keeps the copy's.
        copyHome(&a);
        Computer& copy = *m_computers.back();
        work(a);
        sync(a, false);
        sync(a, false);
        work(copy);
        sync(copy, false);
        sync(copy, false);
        upload(copy);
        upload(a, 0);
    } else if (name == "race-after-read") {
        // A's last sync read B's upload; then both work and sync apart, twice in a row.
        work(b);
        sync(b, false);
        upload(b);
        deliver(a);
        sync(a, false);
        for (int race = 0; race < 2; ++race) {
            work(a);
            work(b);
            userEdit(b, 'e');
            sync(a, false);
            sync(b, false);
            upload(b);
            upload(a, 0);
            sync(a, false);
            upload(a);
            deliver(b);
        }
    } else if (name == "marks-only") {
        // The last computer keeps only marks; then the others race.
        Computer& older = *m_computers.back();
        work(older);
        sync(older, false);
        upload(older);
        deliver(a);
        deliver(b);
        work(a);
        work(b);
        sync(a, false);
        sync(b, false);
        upload(a);
        upload(b, 0);
    } else if (name == "fast-clock-password") {
        // A's clock a day ahead sets a password; B takes it, then sets a newer one.
        a.clockAhead = 86400;
        changePassword(a);
        sync(a, false);
        upload(a);
        deliver(b);
        sync(b, false);
        changePassword(b);
        work(b);
        sync(b, false);
        upload(b);
    } else if (name == "kills") {
        // Every sync of a race killed at a flush, then again unkilled.
        work(a);
        work(b);
        for (uint64_t flush = 1; flush <= 12; ++flush) {
            m_killAt = flush;
            sync(a, true);
            sync(b, true);
        }
        m_killAt = 0;
        sync(a, false);
        sync(b, false);
        upload(a);
        upload(b);
    }
}

Figures World::run()
{
    m_figures.seeds = 1;
    if (m_scenario.attack.empty()) {
        start(2 + pick(2));
        randomSteps();
    } else {
        start(m_scenario.attack == "marks-only" ? 3 : 2);
        attack(m_scenario.attack);
    }
    settle();
    check(m_figures);
    return m_figures;
}

} // namespace

Figures runSeed(uint64_t seed, const Scenario& scenario, const fs::path& scratch, bool verbose)
{
    const fs::path root = scratch / (scenario.name + "-" + std::to_string(seed));
    fs::remove_all(root);
    fs::create_directories(root);
    World world(seed, scenario, root, verbose);
    Figures figures = world.run();
    // A verbose run keeps the computers' folders and their runs' output for a look.
    if (!verbose)
        fs::remove_all(root);
    return figures;
}

} // namespace syncmodel
