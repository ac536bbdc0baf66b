#pragma once
#include "sync/run/model/ComputerRun.h"
#include "sync/run/model/ModelOracle.h"
#include "sync/run/model/ModelWallet.h"
#include "sync/run/model/SyncModel.h"

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// The computers, the folders a file-sync service keeps, and the steps that happen to them. A step
// is one line of text ("set A L3n0 password L3p2", "sync B kill 7", "upload A Shared drop"): a seed
// makes its steps at random, a script gives them, and either way the seed's findings list them so
// that they can be run again.
namespace syncmodel {

class World {
public:
    World(uint64_t seed, Scenario scenario, std::filesystem::path root, bool verbose);

    // The seed's random steps, then every computer syncs until none uploads; the figures.
    Figures runRandom();
    Figures runScript(const std::vector<std::string>& steps);

private:
    struct Version {
        std::string bytes;
        Knowledge knowledge;
    };
    struct Replica {
        std::filesystem::path file;
        size_t delivered = 0; // the service's version it holds, from 1; 0: none
        std::string deliveredBytes;
        Knowledge knowledge;
    };
    struct Backup {
        std::filesystem::path file;
        std::wstring password;
        Knowledge knowledge;
    };
    // A home's sync data folders saved, with its replicas as they were then.
    struct DataBackup {
        std::filesystem::path folder;
        std::map<std::string, Replica> replicas; // each file a copy in `folder`
    };
    struct Computer {
        std::string name;
        std::filesystem::path root;
        std::filesystem::path home() const { return root / "home"; }
        std::filesystem::path wallet() const { return home() / "wallet" / "Home.wlt"; }
        std::vector<std::string> links;    // folders, in the order of the links
        std::set<std::string> unreachable; // linked folders its syncs cannot reach now
        std::set<std::string> relinked;    // linked folders whose link was removed and added again since
        std::map<std::string, Replica> replicas;
        std::wstring password;
        int64_t clockAhead = 0;
        std::string olderVersion; // "", "marks", "counts" or "lines"
        Knowledge knowledge;      // of its wallet
        std::vector<Backup> backups;
        std::vector<DataBackup> dataBackups;
        std::filesystem::path log;
        uint64_t mostFlushes = 0;
        std::optional<WalletContent> content; // as its user last saw it, while no sync ran since
        // Another wallet at the linked path, as it was made: the family's was renamed beside it.
        std::optional<WalletContent> anotherWallet;
    };
    struct Run {
        std::string what; // the computer and the run's outcome
        bool warned = false;
        std::vector<std::string> warnings;
    };

    // Steps.
    void perform(const std::string& line);
    Computer& computer(const std::string& name);
    Computer& newComputer(const std::string& name);
    void link(Computer& computer, const std::string& folder);
    void sync(Computer& computer, uint64_t killAt);
    void upload(Computer& computer, const std::string& folder, const std::string& decision);
    void deliver(Computer& computer, const std::string& folder);
    void bringNewest(Computer& computer, const std::string& folder);
    bool uploadPending(const Computer& computer, const std::string& folder) const;
    void backup(Computer& computer);
    void restore(Computer& computer, size_t backup);
    void saveData(Computer& computer);
    void restoreData(Computer& computer, size_t saved);
    // The sync data and the replicas put back together, as from a backup of the whole home; the
    // wallet, kept elsewhere, stays as it is.
    void restoreHome(Computer& computer, size_t saved);
    // A copy of `from`'s home or wallet: its user's password, what they know and the folders they link.
    void takeUserOf(const Computer& from, Computer& to);
    void copyHome(Computer& from, const std::string& name);
    // A new computer given a copy of the wallet alone (not of the home), linked with the folders the
    // wallet's computer links: its first sync of each starts from no record.
    void copyWallet(Computer& from, const std::string& name);
    // The user copies the computer's replica of `folder` by hand into a new folder, not linked yet:
    // the same wallet's data, carrying that location's marks.
    void copyFile(Computer& computer, const std::string& folder, const std::string& into);
    // The user renames the linked wallet in its folder and keeps it under the new name (no link
    // follows it), then makes another wallet at the old path: with no password (empty) or with one
    // and `cards` cards. The family's wallet is out of this computer's syncs from then on.
    void anotherWalletAt(Computer& computer, const std::wstring& password, int cards);
    void settle();

    // The file a user changes: the computer's wallet, or ("A:Shared") the folder's file in the
    // computer's replica, opened as a wallet directly, as a computer without the sync set-up does:
    // no sync records it.
    struct Desk {
        Computer& computer;
        std::string folder; // empty: the wallet
    };
    Desk deskOf(const std::string& word);
    std::filesystem::path deskFile(const Desk& desk) const;
    WalletContent deskContent(const Desk& desk);
    // A user's change, seen by the oracle: the values given, the card whose other values the user
    // kept (0: none), and what the file held before and after.
    // The event of the change.
    int changed(const Desk& desk, const WalletContent& before, const WalletContent& after,
                const std::set<ValueKey>& given, uint64_t keptCard, Removal how);
    // What the computer's replicas hold of the lineage that its wallet no longer does.
    std::set<ValueKey> editedAwaySinceSynced(const Computer& computer, const WalletContent& wallet, int lineage) const;
    const WalletContent& content(Computer& computer);
    WalletContent replicaContent(const Computer& computer, const std::string& folder) const;
    // The file read with the first password that opens it: `first`, else the newest that does.
    WalletContent readAny(const std::filesystem::path& file, const std::wstring& first) const;
    std::set<ValueKey> heldBesides(const Computer& computer);

    // Judging.
    // What a run left in a file it wrote: every live value of the files it merged into it, and
    // nothing gone (by what the file now knows) that no file it read held already.
    using Read = std::pair<const WalletContent*, const Knowledge*>;
    // Whether the run made a value back or a card twice there.
    bool judgeRun(size_t run, const std::vector<Read>& read, const std::vector<Read>& merged,
                  const WalletContent& after, const Knowledge& knows, const std::string& where);
    void judgeChangedOnBothSides(const RunLog& log, const std::vector<std::string>& reached,
                                 const Knowledge& walletKnew, const std::map<std::string, Knowledge>& replicaKnew,
                                 const std::string& what);
    void judgeEnd();
    // A run where another wallet is at the linked path: asked about it, and it wrote no file.
    void judgeAnotherWalletKept(const Computer& computer, const ComputerRunOutcome& outcome,
                                const std::map<std::string, std::string>& replicaBytes, const std::string& what);
    // What a file of the family holds of another wallet: its password (or its lack of one), its cards.
    std::string anotherWalletIn(const std::filesystem::path& file, const std::wstring& password) const;
    bool warnedOf(const std::string& anomaly) const;
    std::string runOf(const std::string& anomaly) const;

    // Random steps.
    void randomSteps();
    void randomStep();
    // On the computer's wallet, or on its replica of `folder` opened directly.
    void randomUserAction(Computer& computer, bool mayChangePassword, const std::string& folder = std::string());
    void randomAdd(const std::string& who);
    std::wstring newToken(int lineage, Slot slot);
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    void note(const std::string& line);

    uint64_t m_seed;
    Scenario m_scenario;
    std::filesystem::path m_root;
    std::mt19937_64 m_random;
    bool m_verbose;
    std::time_t m_clock;           // the model's time: a minute a step
    size_t m_freshWritersKept = 0; // the computers' bound of their lists of fresh writers; 0: the shipped one
    std::vector<std::unique_ptr<Computer>> m_computers;
    std::map<std::string, std::vector<Version>> m_folders;
    std::vector<std::string> m_steps;
    Oracle m_oracle;
    std::map<std::pair<int, Slot>, std::vector<std::wstring>> m_givenValues; // for set-backs
    std::map<std::pair<int, Slot>, int> m_tokens;
    int m_lineages = 0;
    std::vector<std::wstring> m_passwords;                         // in the order they were set
    std::vector<std::pair<int, std::wstring>> m_replacedPasswords; // the change's event, the password it replaced
    std::vector<Run> m_runs;
    std::map<std::string, size_t> m_firstRun; // an anomaly -> the run that first made it
    std::map<ValueKey, size_t> m_firstBack;   // a value deleted or edited away -> the run that first brought it back
    std::map<int, size_t> m_splitRun;         // a lineage -> the run that last kept it in more than one version
    std::vector<std::string> m_runFindings;
    int m_homesCopied = 0, m_walletsCopied = 0;
    // A sync data folder put back or lost, and a writer of an older version: what the warnings of
    // another computer under this one's record and of an older version's write may name.
    bool m_dataPutBack = false, m_olderVersionWrote = false;
    // A wallet put back from a backup: what a warning that it was may name.
    bool m_walletPutBack = false;
    // The passwords of the other wallets made at linked paths (the built-in key of one made without).
    std::vector<std::wstring> m_otherWalletPasswords;
    Figures m_figures;
};

} // namespace syncmodel
