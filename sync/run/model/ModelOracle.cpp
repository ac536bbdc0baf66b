/*
 * Records what happened to each card value in a model run and judges from that what a wallet file
 * must hold, may hold and should not hold. Each event gets a number and the set of events known
 * when it was made; gave, kept, removed and heldWhenSynced then tie values to that number, so
 * event has to be called first. Whether one change overrides another follows from whether it was
 * made knowing the other, not from the order in time. live answers what must be there,
 * keptSomewhere what may be there, and anomaliesIn holds a file's content against both. Where a
 * query takes `within`, it is limited to the events in that set, and null means all events.
 */
#include "sync/run/model/ModelOracle.h"

#include <QString>

#include <algorithm>

namespace syncmodel {

// The number returned is the index into both m_knew and m_lineages, so the two must grow together.
// m_knew[a].count(b) asks whether event a was made knowing event b.
int Oracle::event(const Knowledge& knowledge)
{
    m_knew.push_back(knowledge);
    m_lineages.emplace_back();
    return static_cast<int>(m_knew.size()) - 1;
}

// Also notes that the event touched this card, which contested and changesOf look up.
void Oracle::gave(int event, const ValueKey& key)
{
    m_given[key].push_back(event);
    m_lineages[size_t(event)].insert(key.lineage);
}

// Stored apart from the given values: a kept value may be found in a file, but keeping alone does
// not make it one that live requires.
void Oracle::kept(int event, const ValueKey& key)
{
    m_kept[key].push_back(event);
    m_lineages[size_t(event)].insert(key.lineage);
}

// Leaves m_lineages alone, so a removal by itself does not contest a deletion, and changesOf has
// to search m_removed as well.
void Oracle::removed(int event, const ValueKey& key, Removal how) { m_removed[key].push_back({event, how}); }

void Oracle::heldWhenSynced(int deletion, const ValueKey& key) { m_heldWhenSynced[key].push_back(deletion); }

// A removal made knowing the event takes what the event gave or kept.
bool Oracle::contested(const Taken& taken, int lineage, const Knowledge* within) const
{
    // Only the deletion of a card can be contested; an edit or a restore takes its value
    // regardless.
    if (taken.how != Removal::Delete)
        return false;
    // Looks for an event that gave or kept any value of the same card while neither event knew the
    // other. If event 3 deletes and event 4 edits, both knowing only 0 and 1, the deletion is
    // contested; if 4 knew 3, it is not.
    for (size_t other = 0; other < m_knew.size(); ++other)
        if (m_lineages[other].count(lineage) && !m_knew[size_t(taken.event)].count(int(other)) &&
            !m_knew[other].count(taken.event) && (!within || within->count(int(other))))
            return true;
    return false;
}

// With `contestedToo` a contested deletion counts as a removal. live passes true, so such a value
// is no longer required; keptSomewhere passes false, so it is still allowed.
bool Oracle::removedAfter(const ValueKey& key, int event, const Knowledge* within, bool contestedToo) const
{
    const auto found = m_removed.find(key);
    if (found == m_removed.end())
        return false;
    return std::any_of(found->second.begin(), found->second.end(), [&](const Taken& taken) {
        // A value no file holds any more is gone for every file, whatever it knows.
        const bool known = !within || within->count(taken.event) || taken.how == Removal::Restore;
        return m_knew[size_t(taken.event)].count(event) != 0 && known &&
               (contestedToo || !contested(taken, key.lineage, within));
    });
}

// A value given again while another computer, not knowing it, replaced the same value: the merge
// sees one side as it was and the other changed, and rightly takes the change. Such a giving keeps
// the value where it is found, but does not make it one that every file must hold.
bool Oracle::givenAgainstRemoval(const ValueKey& key, int event) const
{
    // Neither event knew the other, whatever kind of removal it was. `within` plays no part: a
    // removal the file has not heard of counts too.
    const auto found = m_removed.find(key);
    return found != m_removed.end() && std::any_of(found->second.begin(), found->second.end(), [&](const Taken& taken) {
               return !m_knew[size_t(taken.event)].count(event) && !m_knew[size_t(event)].count(taken.event);
           });
}

std::set<int> Oracle::changesOf(int lineage, const Knowledge& within) const
{
    std::set<int> changes;
    // Numbers for which no event is recorded are passed over.
    for (const int event : within)
        if (size_t(event) < m_lineages.size() && m_lineages[size_t(event)].count(lineage))
            changes.insert(event);
    // Relies on m_removed being sorted by lineage first: the walk starts at this card's keys and
    // stops at the first key of another card.
    for (auto removal = m_removed.lower_bound({lineage, Slot::Name, std::wstring()});
         removal != m_removed.end() && removal->first.lineage == lineage; ++removal)
        for (const Taken& taken : removal->second)
            if (within.count(taken.event))
                changes.insert(taken.event);
    return changes;
}

// What the local side knew is given as a lower and an upper bound, and the answer is true only if
// it holds for both. With least {1}, most {1, 4} and theirs {1, 5} it is false; with theirs {1} or
// {1, 4, 5} it is true. Two sides with the same changes also give true.
bool Oracle::changedOnOneSideOnly(int lineage, const Knowledge& local, const Knowledge& localAtMost,
                                  const Knowledge& remote) const
{
    const std::set<int> least = changesOf(lineage, local), most = changesOf(lineage, localAtMost),
                        theirs = changesOf(lineage, remote);
    // std::includes needs sorted ranges, which std::set provides.
    return std::includes(least.begin(), least.end(), theirs.begin(), theirs.end()) ||
           std::includes(theirs.begin(), theirs.end(), most.begin(), most.end());
}

// One giving that still stands is enough. A value given at 2 and removed at 5 by someone who knew
// 2 is not live; given again at 7 by someone who knew 5, it is.
bool Oracle::live(const ValueKey& key, const Knowledge* within) const
{
    const auto found = m_given.find(key);
    return found != m_given.end() && std::any_of(found->second.begin(), found->second.end(), [&](int event) {
               return (!within || within->count(event)) && !removedAfter(key, event, within, true) &&
                      !givenAgainstRemoval(key, event);
           });
}

// Wider than live: it adds values that were only kept, those whose deletion is contested, and
// those that came back with a deleted card.
bool Oracle::keptSomewhere(const ValueKey& key, const Knowledge* within) const
{
    if (live(key, within))
        return true;
    const auto keeps = [&](const std::map<ValueKey, std::vector<int>>& events) {
        const auto found = events.find(key);
        return found != events.end() && std::any_of(found->second.begin(), found->second.end(), [&](int event) {
                   return (!within || within->count(event)) && !removedAfter(key, event, within, false);
               });
    };
    // A deleted card brought back by a change made without knowing the deletion, the value edited
    // away only in the deleting computer's own past (no removal made apart from the deletion).
    const auto removedApart = [&](int deletion) {
        // Apart means that neither the removal nor the deletion was made knowing the other.
        const auto found = m_removed.find(key);
        return found != m_removed.end() &&
               std::any_of(found->second.begin(), found->second.end(), [&](const Taken& taken) {
                   return !m_knew[size_t(deletion)].count(taken.event) && !m_knew[size_t(taken.event)].count(deletion);
               });
    };
    const auto broughtBack = [&] {
        const auto found = m_heldWhenSynced.find(key);
        return found != m_heldWhenSynced.end() &&
               std::any_of(found->second.begin(), found->second.end(), [&](int deletion) {
                   // contested takes a removal record, so one is made up for this deletion. All
                   // conditions must hold for the same deletion, and a later removal made knowing
                   // it ends the exception.
                   return (!within || within->count(deletion)) &&
                          contested({deletion, Removal::Delete}, key.lineage, within) && !removedApart(deletion) &&
                          !removedAfter(key, deletion, within, false);
               });
    };
    return keeps(m_given) || keeps(m_kept) || broughtBack();
}

Removal Oracle::lastRemoval(const ValueKey& key, const Knowledge* within) const
{
    const auto found = m_removed.find(key);
    // Also the answer when no known removal exists, so anomaliesIn then counts the value as edited
    // away.
    Removal how = Removal::Edit;
    int latest = -1;
    if (found != m_removed.end())
        for (const Taken& taken : found->second)
            if (taken.event > latest && (!within || within->count(taken.event))) {
                // Event numbers rise in the order of recording, so the highest is the latest.
                latest = taken.event;
                how = taken.how;
            }
    return how;
}

std::set<ValueKey> Oracle::liveValues(const Knowledge* within) const
{
    std::set<ValueKey> values;
    // Entries whose value is kNone are left out, so they do not become required values.
    for (const auto& [key, events] : m_given)
        if (key.value != kNone && live(key, within))
            values.insert(key);
    return values;
}

// Tells whether the card cannot be the version that any of the edits wrote. Say event 6 replaced
// "a" in one slot and kept "x" in another: a card with "a" and "y" is a different version if 6
// neither gave nor kept "y", while one with "a" and "x" is not. A value never removed, or once
// removed other than by an edit, gives false.
bool Oracle::otherVersionThanEdited(const ModelCard& card, const ValueKey& key) const
{
    const auto removals = m_removed.find(key);
    if (removals == m_removed.end())
        return false;
    const auto by = [](const std::map<ValueKey, std::vector<int>>& events, const ValueKey& value, int event) {
        const auto found = events.find(value);
        return found != events.end() && std::count(found->second.begin(), found->second.end(), event) != 0;
    };
    return std::all_of(removals->second.begin(), removals->second.end(), [&](const Taken& taken) {
        if (taken.how != Removal::Edit)
            return false;
        return std::any_of(card.values.begin(), card.values.end(), [&](const auto& slotValue) {
            const ValueKey held{card.lineage, slotValue.first, slotValue.second};
            return slotValue.first != key.slot && !by(m_given, held, taken.event) && !by(m_kept, held, taken.event);
        });
    });
}

Anomalies anomaliesIn(const WalletContent& content, const Oracle& oracle, const std::set<ValueKey>& required,
                      const Knowledge* within)
{
    Anomalies found;
    const std::set<ValueKey> held = content.held();
    const std::set<int> lineages = content.lineages();
    for (const ValueKey& key : required) {
        if (held.count(key))
            continue;
        // If some card of the lineage is left, the single value is lost; otherwise the card is,
        // counted once however many values it had.
        if (lineages.count(key.lineage))
            found.lost.insert(key);
        else
            found.lostCards.insert(key.lineage);
    }
    for (const ValueKey& key : held) {
        // A value without any giving has no history to judge, so it goes no further than this.
        if (!oracle.everGiven(key)) {
            found.foreign.insert(key.value + L" as " + QString(slotName(key.slot)).toStdWString() + L" of L" +
                                 std::to_wstring(key.lineage));
            continue;
        }
        if (oracle.keptSomewhere(key, within))
            continue;
        switch (oracle.lastRemoval(key, within)) {
        case Removal::Delete: found.deletedBack.insert(key); break;
        case Removal::Edit: found.editedBack.insert(key); break;
        case Removal::Restore: break; // the user's own restore took it; another restore brought it
        }
    }
    // Compares each pair of cards once. Cards of one lineage with different values are not
    // doubles; keptInVersions collects those.
    for (size_t i = 0; i < content.cards.size(); ++i)
        for (size_t j = i + 1; j < content.cards.size(); ++j)
            if (content.cards[i].lineage == content.cards[j].lineage &&
                content.cards[i].values == content.cards[j].values)
                found.twice.insert(content.cards[j].name);
    return found;
}

std::set<ValueKey> valuesBack(const Anomalies& found)
{
    std::set<ValueKey> back = found.deletedBack;
    back.insert(found.editedBack.begin(), found.editedBack.end());
    return back;
}

// The counterpart of `twice`: cards of one lineage whose values differ in at least one slot.
std::set<int> keptInVersions(const WalletContent& content)
{
    std::set<int> lineages;
    for (size_t i = 0; i < content.cards.size(); ++i)
        for (size_t j = i + 1; j < content.cards.size(); ++j)
            if (content.cards[i].lineage == content.cards[j].lineage &&
                content.cards[i].values != content.cards[j].values)
                lineages.insert(content.cards[i].lineage);
    return lineages;
}

std::set<ValueKey> carriedInKeptVersion(const Oracle& oracle, const WalletContent& written,
                                        const std::set<ValueKey>& back, const std::vector<const WalletContent*>& read)
{
    // The whole card must match one in a file that was read, and that file must already have held
    // the card in differing versions.
    const auto heldWholeBesideAnother = [&](const ModelCard& card) {
        return std::any_of(read.begin(), read.end(), [&](const WalletContent* file) {
            return keptInVersions(*file).count(card.lineage) &&
                   std::any_of(file->cards.begin(), file->cards.end(), [&](const ModelCard& held) {
                       return held.lineage == card.lineage && held.values == card.values;
                   });
        });
    };
    std::set<ValueKey> carried;
    for (const ValueKey& key : back) {
        // `onlyCarried` starts true and would stay so for a value that no written card holds;
        // `heldAtAll` rules that out.
        bool heldAtAll = false, onlyCarried = true;
        for (const ModelCard& card : written.cards) {
            const auto value = card.values.find(key.slot);
            if (card.lineage != key.lineage || value == card.values.end() || value->second != key.value)
                continue;
            heldAtAll = true;
            // One card that holds the value without passing both tests is enough to leave the
            // value out.
            onlyCarried = onlyCarried && heldWholeBesideAnother(card) && oracle.otherVersionThanEdited(card, key);
        }
        if (heldAtAll && onlyCarried)
            carried.insert(key);
    }
    return carried;
}

std::string Anomalies::describe() const
{
    std::string text;
    const auto list = [&](const char* what, const std::set<ValueKey>& keys) {
        if (keys.empty())
            return;
        // Parts are joined by "; ", as in "values lost: ...; kept twice: ...". With no anomaly the
        // text stays empty.
        text += std::string(text.empty() ? "" : "; ") + what + ":";
        // The namespace is needed: inside this member, plain describe would find the member
        // itself, which takes no key.
        for (const ValueKey& key : keys)
            text += " " + syncmodel::describe(key) + ",";
        // Takes off the comma behind the last item; the early return above makes sure there was
        // one.
        text.pop_back();
    };
    const auto names = [&](const char* what, const std::set<std::wstring>& items) {
        if (items.empty())
            return;
        text += std::string(text.empty() ? "" : "; ") + what + ":";
        for (const std::wstring& item : items)
            text += " " + QString::fromStdWString(item).toStdString() + ",";
        text.pop_back();
    };
    if (!lostCards.empty()) {
        text += "cards lost:";
        for (const int lineage : lostCards)
            text += " L" + std::to_string(lineage);
    }
    list("values lost", lost);
    list("deleted but back", deletedBack);
    list("edited away but back", editedBack);
    names("kept twice", twice);
    names("values no user gave", foreign);
    return text;
}

} // namespace syncmodel
