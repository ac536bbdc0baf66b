#pragma once
#include "sync/run/model/ModelWallet.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// What the model's users did, and so what every wallet must hold. Each user's change is an event
// made knowing the events its computer's wallet had taken in (its knowledge: the events of every
// file merged into it, as the files went). A change gives values to a card's lineage (a new card,
// a field set, a card moved, a file added or replaced), keeps the other values of the card it
// changed (the user saw them there), and removes the values it took from the wallet: a value no
// card of the lineage holds any more on that computer.
//
// A value a user gave is live while no event that knew it removed it: every wallet must hold it
// after the computers agree, and no sync may take it from a file it writes. A value every giving
// and keeping of which was removed by an event that knew it is gone: found again, it is a deletion
// brought back, or an edit doubled, unless a user kept it unknowing of its removal (a card edited on
// one computer while another deleted it comes back with its values, a conflict copy keeps the other
// side's version whole, a card deleted on one computer and changed on another comes back).
namespace syncmodel {

using Knowledge = std::set<int>;

enum class Removal { Edit, Delete, Restore };

class Oracle {
public:
    // A user's change on a computer whose wallet knew `knowledge`; the event's number.
    int event(const Knowledge& knowledge);
    // The event gave the value, or kept it (seen in the card it changed).
    void gave(int event, const ValueKey& key);
    void kept(int event, const ValueKey& key);
    // The event took the value out of its computer's wallet.
    void removed(int event, const ValueKey& key, Removal how);
    // The deletion took a card whose computer last synced it holding the value, edited away since in
    // that wallet alone: where a change made without knowing the deletion brings the card back, it
    // comes back as the other side holds it, with the value.
    void heldWhenSynced(int deletion, const ValueKey& key);

    // What follows is judged by the givings and removals a file that knows `within` knows (all: null).
    bool everGiven(const ValueKey& key) const { return m_given.count(key) != 0; }
    // Some giving of the value is not removed.
    bool live(const ValueKey& key, const Knowledge* within = nullptr) const;
    // Some giving or keeping of the value is not removed.
    bool keptSomewhere(const ValueKey& key, const Knowledge* within = nullptr) const;
    // How the value was last removed (by the event that knew the most).
    Removal lastRemoval(const ValueKey& key, const Knowledge* within = nullptr) const;
    // Every live value.
    std::set<ValueKey> liveValues(const Knowledge* within = nullptr) const;
    // Whether the card holds, besides the value, one that some edit removing the value neither gave
    // nor saw in the card it changed: a version other than the one that edit changed.
    bool otherVersionThanEdited(const ModelCard& card, const ValueKey& key) const;
    // Whether, of two files merged, only one changed the lineage since both last held the same
    // version of it: every change of it (a value given, kept or removed) that one knows, the other
    // knows too. The local side may have taken in more during the run, up to `localAtMost` (a pair
    // that follows another location's): true only where that holds either way.
    bool changedOnOneSideOnly(int lineage, const Knowledge& local, const Knowledge& localAtMost,
                              const Knowledge& remote) const;

private:
    struct Taken {
        int event;
        Removal how;
    };
    // With `contested` false, a deletion that a change of the same card made without knowing it
    // contests is passed over: that change brings the card back, and with it what the card then
    // held, merged as its fields go.
    bool removedAfter(const ValueKey& key, int event, const Knowledge* within, bool contestedToo) const;
    bool contested(const Taken& taken, int lineage, const Knowledge* within) const;
    bool givenAgainstRemoval(const ValueKey& key, int event) const;
    std::set<int> changesOf(int lineage, const Knowledge& within) const;

    std::vector<Knowledge> m_knew;         // by event
    std::vector<std::set<int>> m_lineages; // by event: the lineages it gave or kept values of
    std::map<ValueKey, std::vector<int>> m_given, m_kept, m_heldWhenSynced;
    std::map<ValueKey, std::vector<Taken>> m_removed;
};

// What a wallet holds that it should not, or lacks that it should.
struct Anomalies {
    std::set<ValueKey> lost;        // live values a wallet lacks
    std::set<int> lostCards;        // lineages with live values of which a wallet holds no card
    std::set<ValueKey> deletedBack; // values removed with their card, back
    std::set<ValueKey> editedBack;  // values edited away, back
    std::set<std::wstring> twice;   // cards held twice alike (by name)
    std::set<std::wstring> foreign; // values no user gave, by card and slot
    bool empty() const
    {
        return lost.empty() && lostCards.empty() && deletedBack.empty() && editedBack.empty() && twice.empty() &&
               foreign.empty();
    }
    std::string describe() const;
};

// What the wallet, knowing `within` (all: null), holds of what it must not (values gone, cards twice,
// values no user gave), and which of `required` (live values) it lacks.
Anomalies anomaliesIn(const WalletContent& content, const Oracle& oracle, const std::set<ValueKey>& required,
                      const Knowledge* within = nullptr);

// The values found back, deleted or edited away as the file's knowledge has it: one value back
// whichever removal a file knows of, so that a run that read it back in one file and wrote it on to
// another whose user removed it otherwise did not bring it back.
std::set<ValueKey> valuesBack(const Anomalies& found);

// The lineages of which the file holds more than one version (cards of the lineage that differ).
std::set<int> keptInVersions(const WalletContent& content);

// Of the values edited away but back in a file a run wrote, those it holds only in cards that a file
// the run read held whole, beside another version of the card: an earlier merge kept both versions
// (each computer's own), and a value one computer edited away since in its version lives on in the
// other's. That merge made the doubling; the run only carried it.
// Not where such a card is the very version an edit that removed the value changed (it held nothing
// that edit did not see): keeping that one beside the edit doubles it.
std::set<ValueKey> carriedInKeptVersion(const Oracle& oracle, const WalletContent& written,
                                        const std::set<ValueKey>& back, const std::vector<const WalletContent*>& read);

} // namespace syncmodel
