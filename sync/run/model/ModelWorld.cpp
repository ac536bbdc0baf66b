/*
 * Plays a script of text steps over several simulated computers and judges what the real sync runs
 * did to their wallet files. runScript feeds each step to perform, which edits a file, moves bytes
 * between replicas and a folder's stored versions, or starts a run through sync. User changes
 * become events in m_oracle, and wallets, replicas and versions carry the Knowledge of the events
 * they took in, so what a file should hold follows from what it knows. sync snapshots files and
 * knowledge before a run and judges afterwards. judgeEnd, once settle is done, charges remaining
 * anomalies to the run recorded in m_firstRun.
 */
#include "sync/run/model/ModelWorld.h"

#include "sync/run/model/ComputerRun.h"
#include "sync/run/model/OlderWriters.h"
#include "walletdb/DefaultWalletPassword.h"

#include <QString>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <tuple>

namespace syncmodel {

namespace fs = std::filesystem;

namespace {

// Thrown by the "stop" step to leave perform at once. It does not derive from std::exception, so
// runScript's handler for script errors does not take it, and the run ends without judgeEnd.
struct Stopped {};

// Goes through QString, so the narrow side is UTF-8 and names outside ASCII survive the trip both
// ways.
std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }
std::wstring wide(const std::string& text) { return QString::fromStdString(text).toStdWString(); }

// Card names are written in steps with "_" for their spaces.
std::wstring cardOfStep(const std::string& word)
{
    // "L3n2_2" becomes "L3n2 2", the stored name of a second card. The "set" step passes its value
    // through here too, so an underscore cannot be part of a value written in a step.
    std::string name = word;
    std::replace(name.begin(), name.end(), '_', ' ');
    return wide(name);
}

// Splits at any run of white space, so a blank line gives no words, which perform takes as nothing
// to do.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Writes beside the target and renames over it, so the target holds either its old bytes or the
// complete new ones.
void writeBytes(const fs::path& file, const std::string& bytes)
{
    const fs::path temporary = file.string() + ".carried";
    {
        // The inner block closes the stream before the rename; otherwise buffered bytes could
        // still be missing from the file put in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(temporary, file);
}

// The first set is taken by value, so the union is built in a copy and the caller's knowledge
// stays as it was.
Knowledge joined(Knowledge a, const Knowledge& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The intersection of what a file holds and what is live. Going through held() leaves out the "-"
// values, so a slot without a file is never demanded.
std::set<ValueKey> liveIn(const WalletContent& content, const std::set<ValueKey>& live)
{
    std::set<ValueKey> held;
    for (const ValueKey& key : content.held())
        if (live.count(key))
            held.insert(key);
    return held;
}

// The same cards with the same values (a killed run can leave bytes it never committed in a file,
// which the next open drops).
bool sameCards(const WalletContent& a, const WalletContent& b)
{
    // Sorting by id first makes the order of cards in the file irrelevant. The password is not
    // compared, so a file that differs in nothing but its password counts as the same.
    const auto cards = [](const WalletContent& content) {
        std::vector<std::tuple<uint64_t, std::wstring, std::map<Slot, std::wstring>>> sorted;
        for (const ModelCard& card : content.cards)
            sorted.emplace_back(card.id, card.name, card.values);
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    return a.opened == b.opened && cards(a) == cards(b);
}

// The folders of a home that hold a link's sync data (its last-sync copy).
std::vector<fs::path> syncDataFolders(const fs::path& home)
{
    // Collected in full before the caller acts on any of them, because callers remove these
    // folders and that must not happen under the directory iterator. A folder with two ".lastsync"
    // files is listed once; std::unique needs the sort before it to see the repeats as neighbours.
    std::vector<fs::path> folders;
    if (!fs::exists(home))
        return folders;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().extension() == ".lastsync")
            folders.push_back(entry.path().parent_path());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

// These texts are the keys of m_firstRun. anomalyIds and judgeRun must build them the same way, or
// a value charged to an earlier run would not be found again under its id.
std::string deletedBackId(const ValueKey& key) { return describe(key) + " deleted but back"; }
std::string editedBackId(const ValueKey& key) { return describe(key) + " edited away but back"; }

// Each anomaly once, by what it is.
std::vector<std::pair<std::string, std::string>> anomalyIds(const Anomalies& found)
{
    // The id tells one anomaly from another and the kind picks the figure judgeEnd adds it to. The
    // kind of a returned deletion names the lineage: if L3n2 and L3p7 both come back after a
    // deletion, that is two ids but one kind, "deleted L3", and so one deletion in the figures.
    std::vector<std::pair<std::string, std::string>> ids; // id, kind
    for (const int lineage : found.lostCards)
        ids.push_back({"card L" + std::to_string(lineage) + " lost", "card"});
    for (const ValueKey& key : found.lost)
        ids.push_back({describe(key) + " lost", std::string(slotName(key.slot))});
    for (const ValueKey& key : found.deletedBack)
        ids.push_back({deletedBackId(key), "deleted L" + std::to_string(key.lineage)});
    for (const ValueKey& key : found.editedBack)
        ids.push_back({editedBackId(key), "edited"});
    for (const std::wstring& name : found.twice)
        ids.push_back({"card " + narrow(name) + " kept twice", "twice"});
    for (const std::wstring& value : found.foreign)
        ids.push_back({narrow(value) + ": no user gave it", "damaged"});
    return ids;
}

} // namespace

// The random state depends on the seed alone: seed 2 starts from 2 * 7919 + 17 = 15855. The
// model's clock starts at the real time and is then moved by the steps.
World::World(uint64_t seed, Scenario scenario, fs::path root, bool verbose)
    : m_seed(seed), m_scenario(std::move(scenario)), m_root(std::move(root)), m_random(seed * 7919 + 17),
      m_verbose(verbose), m_clock(std::time(nullptr))
{}

void World::note(const std::string& line)
{
    if (m_verbose)
        std::fprintf(stderr, "    %s\n", line.c_str());
}

World::Computer& World::computer(const std::string& name)
{
    for (auto& computer : m_computers)
        if (computer->name == name)
            return *computer;
    // Ends the script: runScript catches this and reports it, so a misspelt computer name shows up
    // as a stopped script and not as a step without effect.
    throw std::runtime_error("no computer " + name);
}

World::Computer& World::newComputer(const std::string& name)
{
    // Computers are held by pointer, so a reference to one stays valid when m_computers grows.
    // copyHome and copyWallet depend on that, as they hold the source computer while this adds
    // another.
    auto made = std::make_unique<Computer>();
    made->name = name;
    made->root = m_root / name;
    fs::create_directories(made->home() / "wallet");
    m_computers.push_back(std::move(made));
    return *m_computers.back();
}

// Gives the computer a place for the folder's wallet file without making the file; that comes with
// a run or a delivery. operator[] keeps a replica already registered under the name, with its
// knowledge, which is how a file made by copyFile becomes a linked one.
void World::link(Computer& computer, const std::string& folder)
{
    Replica& replica = computer.replicas[folder];
    fs::create_directories(computer.root / folder);
    replica.file = computer.root / folder / "Home.wlt";
    computer.links.push_back(folder);
    // Creates the folder's list of versions, empty at first, so copyFile sees the name as taken
    // even before an upload.
    m_folders[folder];
}

// Tries the given password and then every family password, newest first. With "p1" given and p0,
// p1, p2 set in that order, the tries are p1, p2, p1, p0. The result's password field says which
// one opened the file.
WalletContent World::readAny(const fs::path& file, const std::wstring& first) const
{
    std::vector<std::wstring> passwords{first};
    passwords.insert(passwords.end(), m_passwords.rbegin(), m_passwords.rend());
    return readWallet(file, passwords);
}

// Reads the file when nothing is cached. A step that writes other cards into the wallet has to
// reset or replace computer.content, as make, changed and sync do. The reference is to that cache,
// so callers that need the state before a change take a copy.
const WalletContent& World::content(Computer& computer)
{
    if (!computer.content)
        computer.content = readWallet(computer.wallet(), {computer.password});
    return *computer.content;
}

// Read from disk each time, as runs and the service replace this file. It may stand at an older or
// newer password than the computer's wallet, hence readAny.
WalletContent World::replicaContent(const Computer& computer, const std::string& folder) const
{
    return readAny(computer.replicas.at(folder).file, computer.password);
}

// "A" is the wallet of computer A and "A:home" is A's replica of the folder home. The returned
// desk refers to the computer itself, so changes made through it are lasting. An unknown computer
// or folder ends the script.
World::Desk World::deskOf(const std::string& word)
{
    const size_t colon = word.find(':');
    if (colon == std::string::npos)
        return {computer(word), std::string()};
    Computer& owner = computer(word.substr(0, colon));
    const std::string folder = word.substr(colon + 1);
    if (!owner.replicas.count(folder))
        throw std::runtime_error(owner.name + " has no folder " + folder);
    return {owner, folder};
}

fs::path World::deskFile(const Desk& desk) const
{
    return desk.folder.empty() ? desk.computer.wallet() : desk.computer.replicas.at(desk.folder).file;
}

WalletContent World::deskContent(const Desk& desk)
{
    return desk.folder.empty() ? content(desk.computer) : replicaContent(desk.computer, desk.folder);
}

// Tells the oracle of one user change and returns its event. If L3's password goes from L3p6 to
// L3p7, then L3p7 is given, the card's other values are kept by the same event, and L3p6 is
// removed. keptCard is the id of the edited card, or 0 for an addition or a deletion, where no
// card's untouched values are to be confirmed.
int World::changed(const Desk& desk, const WalletContent& before, const WalletContent& after,
                   const std::set<ValueKey>& given, uint64_t keptCard, Removal how)
{
    Computer& computer = desk.computer;
    Knowledge& knows = desk.folder.empty() ? computer.knowledge : computer.replicas.at(desk.folder).knowledge;
    // Made from what the desk knew before the change; the event itself joins that knowledge at the
    // end, after the oracle has been told what it did.
    const int event = m_oracle.event(knows);
    for (const ValueKey& key : given) {
        m_oracle.gave(event, key);
        // Every value given to a slot of a lineage, in the order first given and without repeats.
        auto& values = m_givenValues[{key.lineage, key.slot}];
        if (std::find(values.begin(), values.end(), key.value) == values.end())
            values.push_back(key.value);
    }
    for (const ModelCard& card : after.cards)
        if (keptCard != 0 && card.id == keptCard)
            for (const auto& [slot, value] : card.values)
                if (value != kNone && !given.count(card.key(slot)))
                    m_oracle.kept(event, card.key(slot));
    // Compared over the whole file and not per card: a value that a second card of the same
    // lineage still holds has not been removed.
    const std::set<ValueKey> heldAfter = after.held();
    for (const ValueKey& key : before.held())
        if (!heldAfter.count(key))
            m_oracle.removed(event, key, how);
    knows.insert(event);
    // Replicas have no cache to refresh; they are read from disk.
    if (desk.folder.empty())
        computer.content = after;
    return event;
}

// A replica holds what its computer last wrote there or read: the state the other computers build on.
std::set<ValueKey> World::editedAwaySinceSynced(const Computer& computer, const WalletContent& wallet,
                                                int lineage) const
{
    // Collects the values of the lineage that some linked replica still holds and the wallet does
    // not. Were L3p6 synced and then edited to L3p7 here, L3p6 would be in the result until a
    // replica takes in the edit.
    const std::set<ValueKey> held = wallet.held();
    std::set<ValueKey> away;
    for (const std::string& folder : computer.links)
        for (const ValueKey& key : replicaContent(computer, folder).held())
            if (key.lineage == lineage && !held.count(key))
                away.insert(key);
    return away;
}

void World::perform(const std::string& line)
{
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty() || words[0][0] == '#')
        return;
    // Recorded before it is carried out, so the steps listed in a finding include those a wallet
    // refused. Comments and blank lines are not recorded.
    m_steps.push_back(line);
    note(line);
    // A minute passes with each step, so changes and runs of different steps carry different
    // times.
    m_clock += 60;
    const std::string& verb = words[0];
    // A word the step does not have reads as empty, which is how optional words are told from
    // given ones. As a computer's name the empty word is refused by computer().
    const auto word = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < words.size() ? words[i] : none;
    };
    // Another wallet at the linked path is not the family's: the model's users change it no more.
    const bool userChange = verb == "add" || verb == "set" || verb == "delete" || verb == "password";
    // Applies to the wallet alone. A step on "A:home" still goes through, because the replica is
    // the family's file even where A's own wallet is not.
    if (userChange && word(1).find(':') == std::string::npos && computer(word(1)).anotherWallet)
        return note("  (not done: another wallet is at the linked path)");
    if (verb == "computers") {
        for (size_t i = 1; i < words.size(); ++i)
            newComputer(words[i]);
    } else if (verb == "link") {
        link(computer(word(1)), word(2));
    } else if (verb == "make") {
        // Puts every computer on password p0, while the wallet file is made at one of them. The
        // cached content is dropped because the file under it is new.
        Computer& maker = computer(word(1));
        m_passwords = {L"p0"};
        for (auto& each : m_computers)
            each->password = L"p0";
        makeWallet(maker.wallet(), maker.password, {});
        maker.content.reset();
    } else if (verb == "add") {
        const Desk desk = deskOf(word(1));
        NewCard card{lineageOf(wide(word(2))), wide(word(3))};
        for (size_t i = 4; i < words.size(); ++i) {
            card.picture = card.picture || words[i] == "picture";
            card.attachment = card.attachment || words[i] == "attachment";
        }
        m_lineages = std::max(m_lineages, card.lineage);
        const WalletContent before = deskContent(desk);
        if (!before.opened || !addCard(deskFile(desk), before.password, card))
            return note("  (not done)");
        // The tokens of a new card are chosen inside addCard, so the wallet is read again to learn
        // them. Cards of the lineage whose stored name was not there before are the new ones, and
        // their values other than "-" count as given.
        const WalletContent after = readWallet(deskFile(desk), {before.password});
        std::set<ValueKey> given;
        for (const ModelCard& made : after.cards)
            if (made.lineage == card.lineage && !before.card(made.name))
                for (const auto& [slot, value] : made.values)
                    if (value != kNone)
                        given.insert(made.key(slot));
        changed(desk, before, after, given, 0, Removal::Edit);
    } else if (verb == "set") {
        const Desk desk = deskOf(word(1));
        const std::wstring name = cardOfStep(word(2));
        Slot slot;
        const std::wstring value = cardOfStep(word(4));
        const WalletContent before = deskContent(desk);
        const ModelCard* card = before.card(name);
        // slotNamed comes first because it fills in slot, which setValue then uses. The card is
        // looked up by its stored name, a merge's number included.
        if (!slotNamed(word(3), slot) || !card || !setValue(deskFile(desk), before.password, name, slot, value))
            return note("  (not done)");
        // The state after the edit is worked out on a copy, without reading the file again. The
        // copy also keeps card, which points into before, valid.
        WalletContent after = before;
        for (ModelCard& edited : after.cards)
            if (edited.id == card->id) {
                edited.values[slot] = value;
                if (slot == Slot::Name)
                    edited.name = value;
            }
        // Setting "-" takes a file out of the card and gives nothing, so changed reports just the
        // removal of the old value.
        std::set<ValueKey> given;
        if (value != kNone)
            given.insert({card->lineage, slot, value});
        changed(desk, before, after, given, card->id, Removal::Edit);
    } else if (verb == "delete") {
        const Desk desk = deskOf(word(1));
        const WalletContent before = deskContent(desk);
        const ModelCard* card = before.card(cardOfStep(word(2)));
        if (!card || !deleteCard(deskFile(desk), before.password, card->name))
            return note("  (not done)");
        // Erasing from a copy leaves card pointing at an intact entry of before, which is needed
        // for its id here and its lineage below.
        WalletContent after = before;
        after.cards.erase(std::find_if(after.cards.begin(), after.cards.end(),
                                       [&](const ModelCard& each) { return each.id == card->id; }));
        const int deletion = changed(desk, before, after, {}, 0, Removal::Delete);
        // A value edited away before the card was deleted is not in before, so changed cannot
        // connect it with the deletion. If a replica holds L3p6, the wallet went on to L3p7 and
        // the card is then deleted, this tells the oracle that L3p6 was in the synced card as
        // well.
        if (desk.folder.empty())
            for (const ValueKey& key : editedAwaySinceSynced(desk.computer, before, card->lineage))
                m_oracle.heldWhenSynced(deletion, key);
    } else if (verb == "password") {
        Computer& user = computer(word(1));
        const std::wstring next = wide(word(2));
        // The time given is the model's clock plus this computer's own error, so a change made on
        // a computer that runs ahead carries a later time than the others would give it.
        if (!changePassword(user.wallet(), user.password, next, static_cast<uint32_t>(m_clock + user.clockAhead)))
            return note("  (not done)");
        // Known by the files that take in this change from now on, as a value is.
        const int event = m_oracle.event(user.knowledge);
        user.knowledge.insert(event);
        // Pairs the password that went out of use with the event that replaced it. judgeEnd looks
        // for a wallet that knows the event and still opens with that password.
        m_replacedPasswords.push_back({event, user.password});
        m_passwords.push_back(next);
        user.password = next;
    } else if (verb == "clock") {
        // One day ahead, in seconds.
        computer(word(1)).clockAhead = 86400;
    } else if (verb == "unplug") {
        computer(word(1)).unreachable.insert(word(2));
    } else if (verb == "plug") {
        computer(word(1)).unreachable.erase(word(2));
    } else if (verb == "relink") {
        Computer& user = computer(word(1));
        if (!user.replicas.count(word(2)))
            throw std::runtime_error(user.name + " has no folder " + word(2));
        user.relinked.insert(word(2));
    } else if (verb == "older") {
        // Without a second word the computer goes back to the current version. m_olderVersionWrote
        // stays set once it is, since what an older version wrote can remain in the files and make
        // later warnings about it true.
        computer(word(1)).olderVersion = word(2);
        m_olderVersionWrote = m_olderVersionWrote || !word(2).empty();
    } else if (verb == "sync") {
        // "sync A kill 7" hands 7 to the run as its kill point; a plain sync hands over 0.
        sync(computer(word(1)), word(2) == "kill" ? std::stoull(word(3)) : 0);
    } else if (verb == "upload") {
        upload(computer(word(1)), word(2), word(3));
    } else if (verb == "deliver") {
        deliver(computer(word(1)), word(2));
    } else if (verb == "backup") {
        backup(computer(word(1)));
    } else if (verb == "restore") {
        restore(computer(word(1)), std::stoul(word(2)));
    } else if (verb == "savedata") {
        saveData(computer(word(1)));
    } else if (verb == "restoredata") {
        restoreData(computer(word(1)), std::stoul(word(2)));
    } else if (verb == "restorehome") {
        restoreHome(computer(word(1)), std::stoul(word(2)));
    } else if (verb == "losedata") {
        // The flag is set for lost data as well as for data put back, because sync then has to
        // accept warnings that the sync data does not fit the folder's state.
        m_dataPutBack = true;
        for (const fs::path& folder : syncDataFolders(computer(word(1)).home()))
            fs::remove_all(folder);
    } else if (verb == "copyhome") {
        copyHome(computer(word(1)), word(2));
    } else if (verb == "copywallet") {
        copyWallet(computer(word(1)), word(2));
    } else if (verb == "copyfile") {
        copyFile(computer(word(1)), word(2), word(3));
    } else if (verb == "otherwallet") {
        anotherWalletAt(computer(word(1)), wide(word(2)), word(3).empty() ? 0 : std::stoi(word(3)));
    } else if (verb == "restorefolder") {
        std::vector<Version>& versions = m_folders[word(1)];
        const size_t older = std::stoul(word(2));
        // Versions count from 1 and the history just grows: restoring v1 of three appends its
        // bytes and knowledge as v4, so replicas that stand at v3 get it as something new. A
        // number outside the history does nothing.
        if (older >= 1 && older <= versions.size())
            versions.push_back(versions[older - 1]);
    } else if (verb == "freshwriters") {
        m_freshWritersKept = std::stoul(word(1));
    } else if (verb == "settle") {
        settle();
    } else if (verb == "stop") {
        throw Stopped();
    } else {
        throw std::runtime_error("unknown step: " + line);
    }
}

// Sync Now on the computer, in a process with the computer's home; judged against what it read.
void World::sync(Computer& computer, uint64_t killAt)
{
    // A computer without links starts no run, so it takes no run number and adds nothing to the
    // figures.
    if (computer.links.empty())
        return;
    // The folders this run reaches; the others keep their links and are not synced.
    std::vector<std::string> reached;
    for (const std::string& folder : computer.links)
        if (!computer.unreachable.count(folder))
            reached.push_back(folder);
    const WalletContent walletBefore = fs::exists(computer.wallet()) ? content(computer) : WalletContent{};
    const std::string walletBytes = bytesOf(computer.wallet());
    std::map<std::string, WalletContent> replicasBefore;
    std::map<std::string, std::string> replicaBytes;
    std::map<std::string, std::vector<uint8_t>> sections;
    ComputerRunRequest request;
    request.home = computer.home();
    request.wallet = computer.wallet();
    request.output = computer.root / "runs.txt";
    for (const std::string& folder : computer.unreachable)
        request.unreachable.push_back(computer.replicas[folder].file.parent_path());
    for (const std::string& folder : computer.relinked)
        request.relinked.push_back(computer.replicas[folder].file.parent_path());
    // A relink is told to one run and then forgotten.
    computer.relinked.clear();
    // Goes over every link, the unreachable ones too: the run is given all folders beside the list
    // of those it cannot reach, and judgeAnotherWalletKept later compares the bytes of each.
    for (const std::string& folder : computer.links) {
        const fs::path& file = computer.replicas[folder].file;
        replicasBefore[folder] = replicaContent(computer, folder);
        replicaBytes[folder] = bytesOf(file);
        // Has to be read before the run, which may rewrite the file; writeAsCountsOnlyVersion
        // needs the section as it was.
        if (computer.olderVersion == "counts")
            sections[folder] = settingsSectionOf(file, replicasBefore[folder].password);
        request.folders.push_back(file.parent_path());
    }
    const std::string logBefore = computer.log.empty() ? std::string() : bytesOf(computer.log);
    // Copies, because the knowledge of the wallet and the replicas is replaced further down while
    // the judging still needs what each knew when the run began.
    const Knowledge walletKnew = computer.knowledge;
    std::map<std::string, Knowledge> replicaKnew;
    for (const std::string& folder : computer.links)
        replicaKnew[folder] = computer.replicas[folder].knowledge;
    request.password = computer.password;
    request.killAt = killAt;
    request.freshWritersKept = m_freshWritersKept;
    // The distance from the real clock to this computer's clock. With the model 600 seconds ahead
    // of real time and the computer a day ahead of the model, it is 600 + 86400 = 87000.
    request.clockOffset = static_cast<int64_t>(m_clock - std::time(nullptr)) + computer.clockAhead;
    request.typedPasswords.assign(m_passwords.rbegin(), m_passwords.rend());

    const ComputerRunOutcome outcome = runComputer(request);
    const bool anotherWallet = computer.anotherWallet.has_value();
    ++m_figures.runs;
    m_figures.kills += outcome.killed;
    // Results 1 and 2 are not failures, and a killed run is counted as a kill alone.
    m_figures.failedSyncs += !outcome.killed && outcome.result != 1 && outcome.result != 2;
    m_figures.mergeQuestions += outcome.askedToMergeAnother;
    if (!outcome.log.empty())
        computer.log = outcome.log;
    computer.mostFlushes = std::max(computer.mostFlushes, outcome.flushesAndRenames);
    std::string what = computer.name + " syncs: " + outcome.status;
    if (outcome.askedToMergeAnother)
        what += ", asked to merge another wallet";
    for (const std::string& folder : reached) {
        const fs::path& file = computer.replicas[folder].file;
        // Replaces what the run wrote by what an older version would have written, and just where
        // the run did change the file. It is done before files are compared and judged below, so
        // the rewritten file is the one that later steps see. The password is looked up again, as
        // the run may have brought another into the file.
        if (computer.olderVersion.empty() || outcome.killed || bytesOf(file) == replicaBytes[folder])
            continue;
        const std::wstring password = readAny(file, computer.password).password;
        if (computer.olderVersion == "marks")
            writeAsMarksOnlyVersion(file, password);
        else if (computer.olderVersion == "lines")
            writeAsVersionWithoutLines(file, password);
        else
            writeAsCountsOnlyVersion(file, password, sections[folder]);
        what += " (an older version wrote " + folder + ")";
    }
    // The run may have taken another password from a folder's copy.
    computer.content = readAny(computer.wallet(), computer.password);
    // When the wallet opens with none of the passwords, the computer keeps the one it had and
    // judgeEnd reports it if that lasts.
    if (computer.content->opened && computer.content->password != computer.password) {
        what += ", wallet now opens with " + narrow(computer.content->password);
        computer.password = computer.content->password;
    }

    // Takes the log from before and after, since the file also holds the lines of earlier runs.
    const RunLog log = newestRun(logBefore, computer.log.empty() ? std::string() : bytesOf(computer.log));
    // What the run's files know: all it read, where it wrote (or, having succeeded, agreed). A killed
    // run's file knows the locations whose files the run had read when it last put that file in place,
    // as the run's own record tells (its log lags: a pair's lines reach it after the pair's commit),
    // and always what the file itself held before the run.
    auto readBefore = [&](const fs::path& written, const std::string& own) {
        const std::vector<fs::path> read = readBeforeWriting(outcome.filesSeen, written);
        auto readIn = [&](const std::string& folder) {
            const fs::path location = computer.replicas[folder].file.parent_path();
            return std::any_of(read.begin(), read.end(),
                               [&](const fs::path& path) { return path.parent_path() == location; });
        };
        // Begins with what the wallet knew and adds folders. If a run over a and b is killed when
        // the wallet was last put in place after reading a but not b, the wallet knows its own
        // events and a's. A run that was not killed adds every folder it reached.
        Knowledge known = computer.knowledge;
        for (const std::string& folder : reached)
            if (!outcome.killed || folder == own || readIn(folder))
                known = joined(known, computer.replicas[folder].knowledge);
        return known;
    };
    // Worked out for the wallet and every replica before any of them is updated. readBefore reads
    // the stored knowledge, so updating one file first would pass its new events on to the next.
    const Knowledge all = readBefore(computer.wallet(), std::string());
    std::map<std::string, Knowledge> replicaKnows;
    for (const std::string& folder : reached)
        replicaKnows[folder] = readBefore(computer.replicas[folder].file, folder);
    // A killed run wrote a file when the file now holds other cards: what it wrote and did not
    // commit is not read.
    const bool walletChanged =
        outcome.killed ? !sameCards(content(computer), walletBefore) : bytesOf(computer.wallet()) != walletBytes;
    // Success counts even without a change of bytes: the run found the files in agreement, so the
    // wallet has taken in what the others know. A failed run that wrote nothing leaves the
    // knowledge alone.
    if (walletChanged || outcome.result == 1)
        computer.knowledge = all;
    std::map<std::string, bool> replicaChanged;
    for (const std::string& folder : reached) {
        Replica& replica = computer.replicas[folder];
        // The rule used for the wallet: cards after a kill, bytes otherwise.
        replicaChanged[folder] = outcome.killed ? !sameCards(replicaContent(computer, folder), replicasBefore[folder])
                                                : bytesOf(replica.file) != replicaBytes[folder];
        if (replicaChanged[folder] || outcome.result == 1)
            replica.knowledge = replicaKnows[folder];
    }

    if (log.warned)
        what += " (warned)";
    note("  -> run #" + std::to_string(m_runs.size() + 1) + ": " + what);
    for (const std::string& warning : log.warnings)
        note("       " + warning);
    // From here on the run's number in messages, counted from 1, equals m_runs.size(), and its
    // index is one less.
    m_runs.push_back({what, log.warned, log.warnings});
    // What the run returned and what its log says agree: success without a warning or error line,
    // a failure never under a SUCCESS line.
    const bool successLogged = log.resultLine.find("SUCCESS") != std::string::npos;
    if (!outcome.killed &&
        ((outcome.result == 1 && (!successLogged || !log.warnings.empty())) || (outcome.result == 3 && successLogged)))
        m_runFindings.push_back("run #" + std::to_string(m_runs.size()) + " (" + what + ") logged \"" + log.resultLine +
                                "\" with " + std::to_string(log.warnings.size()) + " warning or error lines");
    // A warning is judged by whether some step of the script could have made it true. These flags
    // and counts are not reset, so one such step admits the warning in every later run.
    const bool writerMayBeShared = m_homesCopied != 0 || m_dataPutBack || m_olderVersionWrote;
    if ((log.namesSharedWriter && !writerMayBeShared) || (log.namesOlderVersion && !m_olderVersionWrote)) {
        ++m_figures.untrueWarnings;
        m_runFindings.push_back("run #" + std::to_string(m_runs.size()) + " (" + what + ") names " +
                                (log.namesOlderVersion && !m_olderVersionWrote ? "an older version's write"
                                                                               : "another computer under its record") +
                                ", which did not happen");
    }

    // A wallet put back or copied, and a sync data folder put back or copied, each only where one was.
    const bool walletMayBePutBack = m_walletPutBack || m_homesCopied != 0;
    const bool dataMayBePutBack = m_dataPutBack || m_homesCopied != 0;
    // kills already includes this run, so a kill at any point of the script is enough to make the
    // "stopped before its record" half of the message possible.
    if (log.namesSyncDataPutBackOrStop && !dataMayBePutBack && m_figures.kills == 0) {
        ++m_figures.untrueWarnings;
        m_runFindings.push_back("run #" + std::to_string(m_runs.size()) + " (" + what +
                                ") says the sync data folder was put back or copied, or a sync stopped before its "
                                "record, none of which happened");
    }
    if ((log.namesWalletPutBack && !walletMayBePutBack) || (log.namesSyncDataPutBack && !dataMayBePutBack)) {
        ++m_figures.untrueWarnings;
        m_runFindings.push_back(
            "run #" + std::to_string(m_runs.size()) + " (" + what + ") says " +
            (log.namesWalletPutBack && !walletMayBePutBack ? "the wallet" : "the sync data folder") +
            " was put back from a backup or copied, which did not happen");
    }
    if (log.namesCopyOfThisWallet && !walletMayBePutBack) {
        ++m_figures.untrueWarnings;
        m_runFindings.push_back(
            "run #" + std::to_string(m_runs.size()) + " (" + what +
            ") says a copy of this wallet or home synced the folder, and none was made or put back");
    }
    if (log.namesWalletCopiedFrom && !walletMayBePutBack) {
        ++m_figures.untrueWarnings;
        m_runFindings.push_back("run #" + std::to_string(m_runs.size()) + " (" + what +
                                ") says this wallet was copied from another computer or put back, and it was not");
    }
    if (m_scenario.plain())
        judgeChangedOnBothSides(log, reached, walletKnew, replicaKnew, what);
    if (anotherWallet)
        judgeAnotherWalletKept(computer, outcome, replicaBytes, what);

    // Each file the run wrote holds every live value it was merged from, and nothing that was gone.
    const size_t run = m_runs.size() - 1;
    // The wallet comes first and reached[i] sits at index i + 1, which the loop over replicas
    // uses. The entries point at the snapshots above and not at the live state.
    std::vector<Read> read{{&walletBefore, &walletKnew}};
    for (const std::string& folder : reached)
        read.push_back({&replicasBefore[folder], &replicaKnew[folder]});
    // A run that did not succeed may have read no replica, or only some.
    const std::vector<Read> walletRead = outcome.result == 1 ? read : std::vector<Read>{read.front()};
    bool madeBack = false;
    // |= evaluates judgeRun whatever madeBack holds. With || a later file would go unjudged once
    // an earlier one had brought something back, and judgeRun also records which run caused what.
    if (walletChanged)
        madeBack |= judgeRun(run, read, walletRead, content(computer), computer.knowledge, computer.name + "'s wallet");
    for (size_t i = 0; i < reached.size(); ++i) {
        const std::string& folder = reached[i];
        // A replica must keep what the wallet and the replica itself held. Values from other
        // folders are not demanded of it, since it may have been written before those folders were
        // read.
        if (replicaChanged[folder])
            madeBack |= judgeRun(run, read, {read.front(), read[i + 1]}, replicaContent(computer, folder),
                                 computer.replicas[folder].knowledge, computer.name + "'s replica of " + folder);
    }
    // Of a run at one location, whose every line is of its one pair.
    if (madeBack && reached.size() == 1 && !log.keptOnceAt.empty()) {
        // The log claimed that changes were kept once and deletions applied, while the judging
        // found a value back or a card twice.
        ++m_figures.untrueWarnings;
        m_runFindings.push_back("run #" + std::to_string(run + 1) + " (" + what +
                                ") says every change was kept once and deletions were applied, and brought a "
                                "value back or kept a card twice");
    }
}

// Where every base is the state both sides last held, a card "changed on both sides" is one that each
// side changed since: a line naming a card that only one of them changed is untrue.
void World::judgeChangedOnBothSides(const RunLog& log, const std::vector<std::string>& reached,
                                    const Knowledge& walletKnew, const std::map<std::string, Knowledge>& replicaKnew,
                                    const std::string& what)
{
    // A pair after another location's merges what that pair took in too.
    Knowledge walletAtMost = walletKnew;
    // What the wallet knew is a range: at least its knowledge from before the run, at most that
    // joined with every reached folder, because the order of the pairs decides how much it had
    // taken in. The oracle gets both ends.
    for (const std::string& folder : reached)
        walletAtMost = joined(walletAtMost, replicaKnew.at(folder));
    for (const auto& [location, card] : log.changedOnBothSides) {
        const auto folder = replicaKnew.find(location);
        const int lineage = lineageOf(wide(card));
        // Lines that cannot be judged are passed over: a location that was not reached, or a card
        // whose name belongs to no lineage.
        if (folder == replicaKnew.end() || lineage == 0 ||
            !m_oracle.changedOnOneSideOnly(lineage, walletKnew, walletAtMost, folder->second))
            continue;
        ++m_figures.untrueWarnings;
        m_runFindings.push_back("run #" + std::to_string(m_runs.size()) + " (" + what + ") says \"" + card +
                                "\" was changed on both sides with " + location +
                                ", which only one side changed since both held it");
    }
}

// Judges one file a run wrote. read is everything the run could see and serves to excuse what was
// already wrong; merged is what the file has to preserve. True means the run itself brought a
// value back or kept a card twice; losses and damage are recorded but do not make it true.
bool World::judgeRun(size_t run, const std::vector<Read>& read, const std::vector<Read>& merged,
                     const WalletContent& after, const Knowledge& knows, const std::string& where)
{
    if (!after.opened)
        return false;
    // What a file the run read already held is not the run's doing.
    std::set<std::string> had;
    std::set<ValueKey> hadBack;
    for (const auto& [content, knew] : read)
        if (content->opened) {
            // Nothing is required of a file that was read, so this gathers just what it already
            // held wrongly, by its own knowledge.
            const Anomalies held = anomaliesIn(*content, m_oracle, {}, knew);
            for (const auto& [id, kind] : anomalyIds(held))
                had.insert(id);
            for (const ValueKey& key : valuesBack(held))
                hadBack.insert(key);
        }
    // Liveness goes by what the written file knows. If the wallet held L3p6 and the replica holds
    // L3p7, which replaced it, the file knows of that edit, so L3p7 is required and the absence of
    // L3p6 is no loss.
    const std::set<ValueKey> live = m_oracle.liveValues(&knows);
    std::set<ValueKey> required;
    for (const auto& [content, knew] : merged)
        for (const ValueKey& key : liveIn(*content, live))
            required.insert(key);
    Anomalies found = anomaliesIn(after, m_oracle, required, &knows);
    // A value back in a file the run read, brought back there by an earlier run, is that run's doing
    // whichever removal the file written knows of (one computer deleted the card, another edited the
    // value away): the run wrote on a value it read.
    const auto broughtBackBefore = [&](std::set<ValueKey>& back, std::string (*idOf)(const ValueKey&)) {
        // One value can return under two ids. Say run #2 brought L3p6 back after a deletion, and a
        // later run carries it into a file that knows of an edit instead: the id "edited away but
        // back" is new, yet run #2 is charged with it. emplace leaves an id that already has a run
        // as it is, and the value is dropped from this run's findings.
        std::erase_if(back, [&](const ValueKey& key) {
            const auto first = m_firstBack.find(key);
            if (!hadBack.count(key) || first == m_firstBack.end())
                return false;
            m_firstRun.emplace(idOf(key), first->second);
            return true;
        });
    };
    broughtBackBefore(found.deletedBack, deletedBackId);
    broughtBackBefore(found.editedBack, editedBackId);
    // Edited away only in one of two versions an earlier merge kept under a warning, carried as read:
    // that merge's doing. A merge that kept both without one leaves it to the run that carried it.
    std::vector<const WalletContent*> readFiles;
    // Lineages that some file read already held in several versions. A lineage found in versions
    // afterwards and missing here was split by this run.
    std::set<int> splitBefore;
    for (const auto& [content, knew] : read)
        if (content->opened) {
            readFiles.push_back(content);
            for (const int lineage : keptInVersions(*content))
                splitBefore.insert(lineage);
        }
    for (const ValueKey& key : carriedInKeptVersion(m_oracle, after, found.editedBack, readFiles)) {
        // m_splitRun names the run that last split the lineage. If that run warned, the returned
        // value is charged to it and taken off this run; without a warning, or without a known
        // split, it stays with this run.
        const auto split = m_splitRun.find(key.lineage);
        if (split == m_splitRun.end() || !m_runs[split->second].warned)
            continue;
        m_firstRun.emplace(editedBackId(key), split->second);
        m_firstBack.emplace(key, split->second);
        found.editedBack.erase(key);
    }
    // The entry is overwritten, unlike those of m_firstRun, because a lineage can be merged into
    // one card and split again later; the latest split is the one that counts.
    for (const int lineage : keptInVersions(after))
        if (!splitBefore.count(lineage))
            m_splitRun.insert_or_assign(lineage, run);
    // Runs after the two passes above have taken out what belongs to earlier runs, so what remains
    // and was in no file read is this run's doing. The first run to bring a value back stays
    // recorded.
    for (const ValueKey& key : valuesBack(found))
        if (!had.count(deletedBackId(key)) && !had.count(editedBackId(key)))
            m_firstBack.emplace(key, run);
    std::string made;
    bool madeBack = false;
    for (const auto& [id, kind] : anomalyIds(found)) {
        if (had.count(id))
            continue;
        // Keeps the run that caused the anomaly first. When the same id turns up in another file
        // or a later run, the entry does not move, and warnedOf and runOf answer for that first
        // run.
        m_firstRun.emplace(id, run);
        made += "\n        " + id;
        madeBack = madeBack || kind == "edited" || kind == "twice" || kind.starts_with("deleted ");
    }
    // Added once per file judged, so a run that loses values in both the wallet and a replica
    // counts twice here.
    if (!found.lost.empty() || !found.lostCards.empty())
        m_figures.runsLosing.add(m_runs[run].warned);
    if (made.empty())
        return madeBack;
    note("  !! in " + where + ":" + made);
    // A warned run adds no finding of its own; its anomalies are still in m_firstRun, from where
    // judgeEnd counts them as warned if they last.
    if (!m_runs[run].warned)
        m_runFindings.push_back("run #" + std::to_string(run + 1) + " (" + m_runs[run].what + "), no warning, in " +
                                where + ":" + made);
    return madeBack;
}

void World::upload(Computer& computer, const std::string& folder, const std::string& decision)
{
    Replica& replica = computer.replicas.at(folder);
    if (!uploadPending(computer, folder))
        return;
    std::vector<Version>& versions = m_folders[folder];
    // The replica started from an older version than the newest: with delivered at 2 and three
    // versions stored, someone else uploaded v3 in between.
    const bool conflict = replica.delivered != versions.size();
    // With "drop" the upload is lost and the newest version replaces the file. With any other word
    // the upload goes on top as the newest version, and the one it did not build on is superseded.
    if (conflict && decision == "drop") {
        bringNewest(computer, folder);
        return note("  service drops the upload (conflict), puts v" + std::to_string(versions.size()) + " there");
    }
    // From now on the file equals the delivered bytes, so uploadPending is false until something
    // writes it again.
    replica.deliveredBytes = bytesOf(replica.file);
    versions.push_back({replica.deliveredBytes, replica.knowledge});
    replica.delivered = versions.size();
    note("  service takes it as v" + std::to_string(versions.size()) +
         (conflict ? " (conflict: the other upload dropped)" : ""));
}

bool World::uploadPending(const Computer& computer, const std::string& folder) const
{
    // Compares bytes and not cards, so a rewrite with the same cards is still an upload, as it is
    // for a service that knows nothing of wallets.
    const Replica& replica = computer.replicas.at(folder);
    return fs::exists(replica.file) && bytesOf(replica.file) != replica.deliveredBytes;
}

void World::deliver(Computer& computer, const std::string& folder)
{
    Replica& replica = computer.replicas.at(folder);
    const std::vector<Version>& versions = m_folders[folder];
    // A replica with changes waiting is left alone, since a delivery would overwrite them; upload
    // has to settle those first. One that already stands at the newest version needs nothing.
    if (uploadPending(computer, folder) || versions.empty() || replica.delivered == versions.size())
        return;
    bringNewest(computer, folder);
    note("  service brings v" + std::to_string(versions.size()));
}

// The service puts its newest version in the replica. A value that only the replica held (its
// wallet was put back from a backup since) is then gone by the service's doing, not a sync's.
void World::bringNewest(Computer& computer, const std::string& folder)
{
    // The folder must have a version, because back() is taken from its list. deliver tests for
    // that, and a conflict in upload implies one.
    Replica& replica = computer.replicas.at(folder);
    const Version& newest = m_folders[folder].back();
    // Content and knowledge are taken before the bytes are replaced; afterwards nothing would tell
    // what the replica alone had held.
    const WalletContent before = replicaContent(computer, folder);
    const Knowledge knew = replica.knowledge;
    writeBytes(replica.file, newest.bytes);
    replica.delivered = m_folders[folder].size();
    replica.deliveredBytes = newest.bytes;
    replica.knowledge = newest.knowledge;
    std::set<ValueKey> gone = before.held();
    // First strikes out what this computer's wallet or the new file holds, which is often enough
    // to empty the set. The search through all other places reads many files and is left for the
    // rest.
    for (const WalletContent& holder : {content(computer), replicaContent(computer, folder)})
        for (const ValueKey& key : holder.held())
            gone.erase(key);
    if (gone.empty())
        return;
    for (const ValueKey& key : heldBesides(computer))
        gone.erase(key);
    const int event = m_oracle.event(knew);
    for (const ValueKey& key : gone) {
        m_oracle.removed(event, key, Removal::Restore);
        note("  " + describe(key) + " is now in no file");
    }
}

void World::backup(Computer& computer)
{
    if (!fs::exists(computer.wallet()))
        return;
    const fs::path file = computer.root / ("backup-" + std::to_string(computer.backups.size()) + ".wlt");
    fs::copy_file(computer.wallet(), file, fs::copy_options::overwrite_existing);
    // The wallet's password and knowledge are kept with the copy, as restore must put all three
    // back together.
    computer.backups.push_back({file, computer.password, computer.knowledge});
    note("  as backup " + std::to_string(computer.backups.size() - 1));
}

// Every value of the other wallets, every replica and each folder's newest upload.
std::set<ValueKey> World::heldBesides(const Computer& computer)
{
    // The given computer's wallet is left out, but its replicas are not, so a value counts as held
    // elsewhere if it has reached one of them. A wallet foreign to the family holds nothing of
    // theirs and is skipped.
    std::set<ValueKey> values;
    const auto take = [&](const WalletContent& content) {
        const std::set<ValueKey> held = content.held();
        values.insert(held.begin(), held.end());
    };
    for (const auto& other : m_computers) {
        if (other.get() != &computer && !other->anotherWallet && fs::exists(other->wallet()))
            take(readWallet(other->wallet(), {other->password}));
        for (const std::string& folder : other->links)
            take(replicaContent(*other, folder));
    }
    // Versions exist as bytes in memory and readWallet needs a file, so each newest version is
    // written to a scratch file and read from there.
    const fs::path file = m_root / "upload.wlt";
    for (const auto& [folder, versions] : m_folders)
        if (!versions.empty()) {
            writeBytes(file, versions.back().bytes);
            take(readAny(file, computer.password));
        }
    return values;
}

// The user puts the wallet back from a backup. What no other place holds is gone by the user's own
// doing; the rest the syncs must bring back.
void World::restore(Computer& computer, size_t backup)
{
    if (backup >= computer.backups.size())
        return note("  (no such backup)");
    const Backup& chosen = computer.backups[backup];
    m_walletPutBack = true;
    // A copy, as the cached content is replaced at the end.
    const WalletContent before = content(computer);
    fs::copy_file(chosen.file, computer.wallet(), fs::copy_options::overwrite_existing);
    computer.password = chosen.password;
    const WalletContent after = readWallet(computer.wallet(), {computer.password});
    const std::set<ValueKey> heldAfter = after.held();
    std::set<ValueKey> gone;
    for (const ValueKey& key : before.held())
        if (!heldAfter.count(key))
            gone.insert(key);
    // If the wallet went from L3p6 to L3p7 after the backup, L3p7 is gone from it now. Where a
    // replica or an upload still holds L3p7, no removal is recorded and the syncs are expected to
    // bring it back; otherwise the restore ended it.
    const std::set<ValueKey> elsewhere = gone.empty() ? std::set<ValueKey>{} : heldBesides(computer);
    // Made from the knowledge before the restore. Below, the knowledge falls back to the backup's,
    // since the file no longer contains what came later, and the restore itself is added.
    const int event = m_oracle.event(computer.knowledge);
    for (const ValueKey& key : gone)
        if (!elsewhere.count(key))
            m_oracle.removed(event, key, Removal::Restore);
    // A value an earlier restore took out of every file, put back by this one: the user's own doing,
    // as a value given again.
    for (const ValueKey& key : heldAfter)
        if (m_oracle.everGiven(key) && !m_oracle.keptSomewhere(key) && m_oracle.lastRemoval(key) == Removal::Restore)
            m_oracle.gave(event, key);
    computer.knowledge = chosen.knowledge;
    computer.knowledge.insert(event);
    computer.content = after;
}

void World::restoreHome(Computer& computer, size_t saved)
{
    // Tested here as well as in restoreData, because dataBackups is indexed again after that call.
    if (saved >= computer.dataBackups.size())
        return note("  (no such sync data)");
    // The wallet stays as it is; the sync data and the replicas go back to the saved moment.
    restoreData(computer, saved);
    for (const auto& [folder, kept] : computer.dataBackups[saved].replicas) {
        Replica& replica = computer.replicas.at(folder);
        fs::copy_file(kept.file, replica.file, fs::copy_options::overwrite_existing);
        // As the service had it then: what it delivered, and what the file knew.
        replica.delivered = kept.delivered;
        // The folder's stored versions are not turned back, so delivered can now lie behind their
        // number: a replica saved at v1 while v3 exists gets v3 with the next delivery, or is in
        // conflict if it has changes to upload.
        replica.deliveredBytes = kept.deliveredBytes;
        replica.knowledge = kept.knowledge;
    }
}
void World::saveData(Computer& computer)
{
    const fs::path saved = computer.root / ("data-" + std::to_string(computer.dataBackups.size()));
    fs::create_directories(saved);
    // Kept under the folder's own name, by which restoreData finds it again.
    for (const fs::path& folder : syncDataFolders(computer.home()))
        fs::copy(folder, saved / folder.filename(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    DataBackup backup{saved, {}};
    for (const auto& [folder, replica] : computer.replicas) {
        if (!fs::exists(replica.file))
            continue;
        // A copy of the whole replica record with its file moved into the backup, so restoreHome
        // also has the delivery state and the knowledge. A replica without a file is not saved and
        // is left untouched by restoreHome.
        Replica kept = replica;
        kept.file = saved / ("replica-" + folder + ".wlt");
        fs::copy_file(replica.file, kept.file, fs::copy_options::overwrite_existing);
        backup.replicas[folder] = kept;
    }
    computer.dataBackups.push_back(backup);
    note("  as sync data " + std::to_string(computer.dataBackups.size() - 1));
}

// The link's sync data folder put back from a backup, alone: the wallet stays as it is.
void World::restoreData(Computer& computer, size_t saved)
{
    if (saved >= computer.dataBackups.size())
        return note("  (no such sync data)");
    m_dataPutBack = true;
    // Goes by the folders the home has now. One that came into being after the backup has no saved
    // copy and stays.
    for (const fs::path& folder : syncDataFolders(computer.home())) {
        const fs::path kept = computer.dataBackups[saved].folder / folder.filename();
        if (!fs::exists(kept))
            continue;
        // Removed first, so that files created since the backup do not remain among the restored
        // ones.
        fs::remove_all(folder);
        fs::copy(kept, folder, fs::copy_options::recursive);
    }
}

// The links are taken over but not the replicas: they start without a file, knowledge or
// deliveries, and the folder's newest version comes to them through deliver. Password and
// knowledge must match the wallet the caller has copied.
void World::takeUserOf(const Computer& from, Computer& to)
{
    to.password = from.password;
    to.knowledge = from.knowledge;
    to.anotherWallet = from.anotherWallet;
    for (const std::string& folder : from.links)
        link(to, folder);
}

void World::copyHome(Computer& from, const std::string& name)
{
    Computer& to = newComputer(name);
    // newComputer has already made an empty home; it is removed so the copy holds just what the
    // source had.
    fs::remove_all(to.home());
    fs::copy(from.home(), to.home(), fs::copy_options::recursive);
    takeUserOf(from, to);
    // A copied home brings along the wallet, the sync data and the identity it writes under, so
    // this count admits three groups of warnings in sync.
    ++m_homesCopied;
}

void World::copyWallet(Computer& from, const std::string& name)
{
    Computer& to = newComputer(name);
    // Just the wallet file is copied; the new computer has no sync data for its links. A source
    // without a wallet is accepted.
    if (fs::exists(from.wallet()))
        fs::copy_file(from.wallet(), to.wallet());
    // A wallet copied from elsewhere, as one put back is.
    m_walletPutBack = true;
    takeUserOf(from, to);
    ++m_walletsCopied;
}

void World::copyFile(Computer& computer, const std::string& folder, const std::string& into)
{
    const auto from = computer.replicas.find(folder);
    // Refused unless the source file exists and the new name is free, both among this computer's
    // replicas and among the service's folders.
    if (from == computer.replicas.end() || !fs::exists(from->second.file) || computer.replicas.count(into) ||
        m_folders.count(into))
        return note("  (not done)");
    Replica copy;
    copy.file = computer.root / into / "Home.wlt";
    fs::create_directories(copy.file.parent_path());
    fs::copy_file(from->second.file, copy.file);
    // It holds what the file it was copied from held: its values are the users' as they were there.
    copy.knowledge = from->second.knowledge;
    // Registered as a replica but not linked, so runs pass it by until a "link" step adds the
    // folder, which keeps this file and its knowledge.
    computer.replicas[into] = copy;
}

void World::anotherWalletAt(Computer& computer, const std::wstring& password, int cards)
{
    // Can happen once per computer, and there must be a family wallet to replace.
    if (computer.anotherWallet || !fs::exists(computer.wallet()))
        return note("  (not done)");
    // What the family wallet alone held leaves the syncs' reach with it, by the user's own doing.
    const WalletContent family = content(computer);
    // Values held in another place are still within reach of the syncs and are not recorded as
    // removed. This has to precede the rename, while the family's content and knowledge are still
    // the computer's.
    const std::set<ValueKey> elsewhere = heldBesides(computer);
    const int event = m_oracle.event(computer.knowledge);
    for (const ValueKey& key : family.held())
        if (!elsewhere.count(key))
            m_oracle.removed(event, key, Removal::Restore);
    fs::rename(computer.wallet(), computer.wallet().parent_path() / "Renamed.wlt");
    if (!makeAnotherWallet(computer.wallet(), password, cards))
        throw std::runtime_error("the other wallet could not be made");
    computer.password = password.empty() ? DBWallet::defaultWalletPassword() : password;
    m_otherWalletPasswords.push_back(computer.password);
    // The other wallet has taken in none of the family's events.
    computer.knowledge.clear();
    computer.content = readWallet(computer.wallet(), {computer.password});
    // A second copy of the content as made, which judgeAnotherWalletKept and judgeEnd compare the
    // file with.
    computer.anotherWallet = computer.content;
}

// Every computer syncs in turn, the service carrying each upload before the next, until a whole
// round uploads nothing.
void World::settle()
{
    // Sends changes still waiting before the rounds begin, so the first computer to sync can
    // already receive those of the last.
    for (auto& each : m_computers)
        for (const std::string& folder : each->links)
            upload(*each, folder, "keep");
    // At least two rounds and at most six. If rounds 0 and 1 upload something and round 2 does
    // not, it returns after the third.
    for (int round = 0; round < 6; ++round) {
        bool uploaded = false;
        for (auto& each : m_computers) {
            for (const std::string& folder : each->links)
                deliver(*each, folder);
            m_clock += 60;
            sync(*each, 0);
            for (const std::string& folder : each->links) {
                // Asked before upload, which would make the answer false.
                uploaded = uploaded || uploadPending(*each, folder);
                upload(*each, folder, "keep");
            }
        }
        if (!uploaded && round > 0)
            return;
    }
    ++m_figures.unsettled;
    m_runFindings.push_back("still uploading after six rounds of syncs");
}

// An anomaly that no judged run was charged with counts as not warned of.
bool World::warnedOf(const std::string& anomaly) const
{
    const auto found = m_firstRun.find(anomaly);
    return found != m_firstRun.end() && m_runs[found->second].warned;
}

// Turns the stored index into the number used in notes and findings: index 0 is run #1.
std::string World::runOf(const std::string& anomaly) const
{
    const auto found = m_firstRun.find(anomaly);
    if (found == m_firstRun.end())
        return "no run";
    return "run #" + std::to_string(found->second + 1) + ", " + m_runs[found->second].what;
}

// With a foreign wallet at the linked path a run should have asked about merging, left that
// wallet's cards alone and written no replica. The wallet is compared by cards, the replicas by
// bytes.
void World::judgeAnotherWalletKept(const Computer& computer, const ComputerRunOutcome& outcome,
                                   const std::map<std::string, std::string>& replicaBytes, const std::string& what)
{
    std::string wrong;
    // A killed run may have ended before it came to the question.
    if (!outcome.killed && !outcome.askedToMergeAnother)
        wrong += ", asked nothing";
    if (!sameCards(readWallet(computer.wallet(), {computer.password}), *computer.anotherWallet))
        wrong += ", changed the other wallet";
    for (const auto& [folder, bytes] : replicaBytes)
        if (bytesOf(computer.replicas.at(folder).file) != bytes)
            wrong += ", wrote its replica of " + folder;
    if (wrong.empty())
        return;
    ++m_figures.otherWalletMixed;
    m_runFindings.push_back("run #" + std::to_string(m_runs.size()) + " (" + what +
                            ") with another wallet at the linked path" + wrong);
}

// Two signs are looked for: the file opens with a password of another wallet, or it holds a card
// of no lineage, such as "Mine1". An empty text means neither was found.
std::string World::anotherWalletIn(const fs::path& file, const std::wstring& password) const
{
    for (const std::wstring& other : m_otherWalletPasswords)
        if (readWallet(file, {other}).opened)
            return "opens with the other wallet's " +
                   (other == DBWallet::defaultWalletPassword() ? std::string("built-in key") : narrow(other));
    for (const ModelCard& card : readAny(file, password).cards)
        if (card.lineage == 0)
            return "holds the other wallet's card " + narrow(card.name);
    return {};
}

// Once the computers agree: every live value on every computer, nothing gone back, no card twice.
void World::judgeEnd()
{
    // Each wallet by what it knows: a change that no file holds any more (a wallet put back from a
    // backup, its upload dropped by the service) is not there to be taken.
    std::map<std::string, std::string> found; // id -> kind
    std::map<std::string, std::string> where; // id -> computers
    // Another wallet at a linked path stays as it was made; no family file takes anything of it.
    const auto mixed = [&](const std::string& what) {
        ++m_figures.otherWalletMixed;
        m_runFindings.push_back(what);
    };
    // The newest version of each folder is tested too, as it could carry foreign cards that no
    // computer has received yet. Without another wallet in the script there is nothing to look
    // for.
    for (const auto& [folder, versions] : m_folders) {
        const fs::path file = m_root / "upload.wlt";
        if (versions.empty() || m_otherWalletPasswords.empty())
            continue;
        writeBytes(file, versions.back().bytes);
        if (const std::string wrong = anotherWalletIn(file, m_passwords.back()); !wrong.empty())
            mixed(folder + "'s file " + wrong);
    }
    for (auto& each : m_computers) {
        // Such a computer is compared with the wallet as it was made and left out of the rest,
        // which judges by family values.
        if (each->anotherWallet) {
            if (!sameCards(content(*each), *each->anotherWallet))
                mixed("the other wallet at " + each->name + "'s linked path changed");
            continue;
        }
        if (const std::string wrong =
                m_otherWalletPasswords.empty() ? std::string() : anotherWalletIn(each->wallet(), each->password);
            !wrong.empty())
            mixed(each->name + "'s wallet " + wrong);
        const WalletContent& wallet = content(*each);
        if (!wallet.opened) {
            ++m_figures.unsettled;
            m_runFindings.push_back(each->name + "'s wallet does not open with " + narrow(each->password));
            continue;
        }
        // Stricter than judgeRun: the wallet has to hold every value that is live by its
        // knowledge, not just those the files of one run held.
        const std::set<ValueKey> live = m_oracle.liveValues(&each->knowledge);
        for (const auto& [id, kind] : anomalyIds(anomaliesIn(wallet, m_oracle, live, &each->knowledge))) {
            // Keyed by id, so an anomaly present on three computers is counted once, and where
            // lists the three.
            found[id] = kind;
            where[id] += " " + each->name;
        }
        // After p0 gave way to p1, a wallet that has taken in that event and still opens with p0
        // has lost the change of password.
        const bool replaced =
            std::any_of(m_replacedPasswords.begin(), m_replacedPasswords.end(), [&](const auto& change) {
                return change.second == each->password && each->knowledge.count(change.first);
            });
        if (replaced) {
            ++m_figures.olderPasswords;
            m_runFindings.push_back(each->name + "'s wallet opens with the replaced password " +
                                    narrow(each->password));
        }
    }
    std::set<std::string> deletedLineages;
    std::string text;
    for (const auto& [id, kind] : found) {
        const bool warned = warnedOf(id);
        if (kind == "card")
            m_figures.lostCards.add(warned);
        else if (kind == "notes")
            m_figures.lostNotes.add(warned);
        else if (kind == "picture")
            m_figures.lostPictures.add(warned);
        else if (kind == "attachment")
            m_figures.lostAttachments.add(warned);
        else if (kind == "damaged")
            m_figures.damaged.add(warned);
        else if (kind == "edited" || kind == "twice")
            m_figures.editsDoubled.add(warned);
        else if (kind.rfind("deleted", 0) == 0) {
            // Several values of one deleted lineage share a kind, so the deletion is counted at
            // the first of them, with that value's warning.
            if (deletedLineages.insert(kind).second)
                m_figures.deletionsBack.add(warned);
        } else
            m_figures.lostFields.add(warned);
        text += "\n    " + id + " (on" + where[id] + "; " + runOf(id) + (warned ? ", warned" : ", no warning") + ")";
    }
    // A run that lost something is reported even if later syncs brought it back, so a good end
    // state alone does not keep the seed out of the findings.
    if (text.empty() && m_runFindings.empty() && m_figures.runsLosing.all == 0)
        return;
    std::string finding = "seed " + std::to_string(m_seed) + " (" + m_scenario.name + "):" + text;
    for (const std::string& line : m_runFindings)
        finding += "\n    " + line;
    // The steps are written as perform received them, so they can be given to runScript again to
    // repeat the case.
    finding += "\n  steps:";
    for (const std::string& line : m_steps)
        finding += "\n    " + line;
    m_figures.findings.push_back(finding);
}

Figures World::runScript(const std::vector<std::string>& steps)
{
    m_figures.seeds = 1;
    try {
        for (const std::string& line : steps)
            perform(line);
        // Judging needs settled files, so a script that does not end in "settle" gets one. m_steps
        // holds no comments, so a comment after the last "settle" does not cause a second.
        if (m_steps.empty() || m_steps.back() != "settle")
            perform("settle");
    } catch (const Stopped&) {
        return m_figures; // the files as the steps left them, for a look
    } catch (const std::exception& error) {
        // A script that cannot go on counts as unsettled and is not judged, as its files are in
        // the middle of something.
        ++m_figures.unsettled;
        m_figures.findings.push_back(std::string("the script stopped: ") + error.what());
        return m_figures;
    }
    judgeEnd();
    return m_figures;
}

} // namespace syncmodel
