// The steps a seed makes at random: what its users do, when its computers sync and are killed, what
// the file-sync service carries, and what its scenario class adds (restores, copied homes, older
// writers, sync data put back).
#include "sync/run/model/ModelWorld.h"

#include <QString>

#include <algorithm>

namespace syncmodel {

namespace {

std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

// A card's name as a step writes it.
std::string stepName(const std::wstring& name)
{
    std::string text = narrow(name);
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// How often a user changes each kind of value.
constexpr std::pair<Slot, int> kSlotWeights[] = {{Slot::Name, 10},     {Slot::System, 7},   {Slot::User, 7},
                                                 {Slot::Password, 14}, {Slot::Url, 9},      {Slot::Notes, 15},
                                                 {Slot::Category, 10}, {Slot::Picture, 14}, {Slot::Attachment, 14}};

// The folder a user makes by copying a folder's file into it by hand.
const std::string kCopiedFolder = "Copied";

} // namespace

std::wstring World::newToken(int lineage, Slot slot) { return token(lineage, slot, ++m_tokens[{lineage, slot}]); }

void World::randomAdd(const std::string& who)
{
    const std::vector<std::wstring>& categories = modelCategories();
    const size_t category = pick(categories.size() + 1);
    std::string line = "add " + who + " L" + std::to_string(m_lineages + 1) + " " +
                       narrow(category == categories.size() ? kTopLevel : categories[category]);
    if (chance(0.3))
        line += " picture";
    if (chance(0.2))
        line += " attachment";
    perform(line);
}

void World::randomUserAction(Computer& computer, bool mayChangePassword, const std::string& folder)
{
    const Desk desk{computer, folder};
    if ((folder.empty() && computer.anotherWallet) || !std::filesystem::exists(deskFile(desk)))
        return;
    const WalletContent wallet = deskContent(desk);
    if (!wallet.opened)
        return;
    const std::string who = folder.empty() ? computer.name : computer.name + ":" + folder;
    const size_t roll = pick(100);
    if (roll < 22 || wallet.cards.empty())
        return randomAdd(who);
    // A conflict copy (a name a merge numbered) is edited or deleted as often as all other cards.
    std::vector<const ModelCard*> copies, others;
    for (const ModelCard& card : wallet.cards)
        (card.name != card.values.at(Slot::Name) ? copies : others).push_back(&card);
    const std::vector<const ModelCard*>& from = !copies.empty() && (others.empty() || chance(0.5)) ? copies : others;
    const ModelCard& card = *from[pick(from.size())];
    if (roll < 82) {
        int total = 0;
        for (const auto& [slot, weight] : kSlotWeights)
            total += weight;
        int at = static_cast<int>(pick(static_cast<size_t>(total)));
        Slot slot = Slot::Notes;
        for (const auto& [candidate, weight] : kSlotWeights)
            if ((at -= weight) < 0) {
                slot = candidate;
                break;
            }
        const std::wstring& current = card.values.at(slot);
        std::wstring value;
        if (slot == Slot::Category) {
            std::vector<std::wstring> choices = modelCategories();
            choices.push_back(kTopLevel);
            choices.erase(std::remove(choices.begin(), choices.end(), current), choices.end());
            value = choices[pick(choices.size())];
        } else if ((slot == Slot::Picture || slot == Slot::Attachment) && current != kNone && chance(0.4)) {
            value = kNone;
        } else {
            // Now and then a value the card's lineage had before, set back.
            std::vector<std::wstring> earlier = m_givenValues[{card.lineage, slot}];
            earlier.erase(std::remove(earlier.begin(), earlier.end(), current), earlier.end());
            value = !earlier.empty() && chance(0.25) ? earlier[pick(earlier.size())] : newToken(card.lineage, slot);
        }
        // A user never makes a card the same as another of its lineage.
        std::map<Slot, std::wstring> changedValues = card.values;
        changedValues[slot] = value;
        for (const ModelCard& other : wallet.cards)
            if (other.id != card.id && other.lineage == card.lineage && other.values == changedValues) {
                if (slot == Slot::Category || value == kNone)
                    return;
                value = newToken(card.lineage, slot);
            }
        return perform("set " + who + " " + stepName(card.name) + " " + slotName(slot) + " " + stepName(value));
    }
    if (roll < 92 || !mayChangePassword || !folder.empty())
        return perform("delete " + who + " " + stepName(card.name));
    perform("password " + who + " p" + std::to_string(m_passwords.size()));
}

void World::randomStep()
{
    Computer& chosen = *m_computers[pick(m_computers.size())];
    const std::string who = chosen.name;
    const std::string folder = chosen.links[pick(chosen.links.size())];
    const size_t roll = pick(100);
    if (roll < 36) {
        // Now and then the user opens the folder's file itself, as a computer without the set-up does.
        const std::string desk = m_scenario.directEdits && chance(0.12) ? folder : std::string();
        for (size_t actions = 1 + pick(2); actions > 0; --actions)
            randomUserAction(chosen, true, desk);
    } else if (roll < 64) {
        const uint64_t points = std::max<uint64_t>(chosen.mostFlushes, 20);
        perform(m_scenario.kills && chance(0.15) ? "sync " + who + " kill " + std::to_string(1 + pick(points))
                                                 : "sync " + who);
    } else if (roll < 78) {
        const bool conflict =
            uploadPending(chosen, folder) && chosen.replicas.at(folder).delivered != m_folders[folder].size();
        perform("upload " + who + " " + folder + (conflict ? chance(0.5) ? " keep" : " drop" : ""));
    } else if (roll < 90) {
        perform("deliver " + who + " " + folder);
    } else {
        std::vector<std::string> extras;
        if (m_scenario.relinks && chance(0.3))
            extras.push_back("relink " + who + " " + folder);
        if (m_scenario.restores) {
            extras.insert(extras.end(), {"backup " + who, "backup " + who});
            if (!chosen.backups.empty())
                extras.push_back("restore " + who + " " + std::to_string(pick(chosen.backups.size())));
            if (m_folders[folder].size() >= 3)
                extras.push_back("restorefolder " + folder + " " +
                                 std::to_string(1 + pick(m_folders[folder].size() - 1)));
            // A home put back with its replicas, the wallet kept elsewhere and current.
            extras.push_back("savedata " + who);
            if (!chosen.dataBackups.empty())
                extras.push_back("restorehome " + who + " " + std::to_string(pick(chosen.dataBackups.size())));
        }
        // Older writers meet copied homes too: their counts are what tells two writers of one id apart.
        if ((m_scenario.copiedHome || (m_scenario.olderWriter && m_seed % 2 == 0)) && m_homesCopied < 2)
            extras.push_back("copyhome " + who + " " + who + std::to_string(m_homesCopied + 2));
        // A new computer given a copy of the wallet, not of the home.
        if (m_scenario.copiedHome && m_walletsCopied < 1)
            extras.push_back("copywallet " + who + " " + who + "W");
        // A location made by copying a folder's file by hand: once a seed.
        if (m_scenario.copiedHome && !chosen.replicas.count(kCopiedFolder) && !m_folders.count(kCopiedFolder))
            extras.push_back("copyfile " + who + " " + folder + " " + kCopiedFolder);
        // Another wallet at a linked path, once a seed, where no restore or copy is about.
        if (m_scenario.plain() && m_otherWalletPasswords.empty() && chance(0.1))
            extras.push_back("otherwallet " + who + (chance(0.5) ? " q1 " + std::to_string(1 + pick(10)) : ""));
        if (m_scenario.dataRestores) {
            extras.insert(extras.end(), {"savedata " + who, "savedata " + who});
            if (!chosen.dataBackups.empty()) {
                extras.push_back("restoredata " + who + " " + std::to_string(pick(chosen.dataBackups.size())));
                extras.push_back("restorehome " + who + " " + std::to_string(pick(chosen.dataBackups.size())));
            }
        }
        if (extras.empty())
            return randomUserAction(chosen, true);
        const std::string extra = extras[pick(extras.size())];
        perform(extra);
        if (extra.rfind("restore ", 0) == 0) {
            // Any number of edits after a restore, enough now and then to pass the commit count
            // the last sync left.
            constexpr size_t kEdits[] = {0, 1, 3, 6, 12, 25, 45};
            for (size_t edits = kEdits[pick(std::size(kEdits))]; edits > 0; --edits)
                randomUserAction(chosen, false);
        } else if (extra.rfind("copyfile ", 0) == 0 && chosen.replicas.count(kCopiedFolder)) {
            // Edited there, as File > Open does, then linked; maybe by another computer too.
            for (size_t edits = pick(3); edits > 0; --edits)
                randomUserAction(chosen, false, kCopiedFolder);
            perform("link " + who + " " + kCopiedFolder);
            const Computer& other = *m_computers[pick(m_computers.size())];
            if (&other != &chosen && !other.replicas.count(kCopiedFolder) && chance(0.5))
                perform("link " + other.name + " " + kCopiedFolder);
        } else if (extra.rfind("copyhome ", 0) == 0 || extra.rfind("copywallet ", 0) == 0) {
            const Computer& copy = *m_computers.back();
            for (const std::string& linked : copy.links)
                perform("deliver " + copy.name + " " + linked);
            // The copy may run another version than the home it came from.
            if (m_scenario.olderWriter && chance(0.5))
                perform("older " + copy.name + (chance(0.5) ? " counts" : " marks"));
        }
    }
}

void World::randomSteps()
{
    const size_t count = 2 + pick(2);
    std::string names = "computers";
    for (size_t i = 0; i < count; ++i)
        names += " " + std::string(1, char('A' + i));
    perform(names);
    for (size_t i = 0; i < count; ++i)
        perform("link " + std::string(1, char('A' + i)) + " Shared");
    // A wallet with two locations: A's second folder, which another computer may share.
    if (m_scenario.secondFolder && chance(0.3)) {
        perform("link A Second");
        if (chance(0.5))
            perform("link " + std::string(1, char('A' + count - 1)) + " Second");
    }
    perform("make A");
    // A backup from before the first sync, maybe before some of the cards it made.
    const size_t backupAt = m_scenario.restores && chance(0.6) ? pick(6) : 6;
    for (size_t i = 0; i < 5; ++i) {
        if (i == backupAt)
            perform("backup A");
        randomAdd(m_computers.front()->name);
    }
    if (backupAt == 5)
        perform("backup A");
    if (m_scenario.dataRestores && chance(0.3))
        perform("savedata A");
    if (m_scenario.olderWriter) {
        const std::string older(1, char('A' + count - 1));
        const int kind = static_cast<int>(pick(3));
        perform("older " + older + (kind == 1 ? " marks" : " counts"));
        if (kind == 2)
            perform(std::string("older ") + (count == 3 ? "B" : "A") + " marks");
    }
    if (m_scenario.fastClock && chance(0.5))
        perform("clock " + std::string(1, char('A' + pick(count))));
    for (auto& each : m_computers) {
        for (const std::string& linked : each->links)
            perform("deliver " + each->name + " " + linked);
        perform("sync " + each->name);
        for (const std::string& linked : each->links)
            perform("upload " + each->name + " " + linked);
    }
    for (int i = 0; i < 24; ++i)
        randomStep();
    perform("settle");
}

Figures World::runRandom()
{
    m_figures.seeds = 1;
    randomSteps();
    judgeEnd();
    return m_figures;
}

} // namespace syncmodel
