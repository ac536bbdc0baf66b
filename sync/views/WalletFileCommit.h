#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyMarks.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace DBWallet {
class Wallet;
}

namespace Sync {

class WalletFileReader;
class WalletView;

// What a committing close writes into a wallet file.
struct FileChanges {
    const CardBuffer& cards;
    const CardIndex& index;
    const CategoryMap& categories;
    // Every buffered card is written, even one equal to the stored card (the keys changed).
    bool rewriteCards = false;
    // Written even when equal to the stored card (a save carried from the other side).
    const std::set<int64_t>& rewritten;
    // The file was made by this use: it is committed even when nothing else changed.
    bool created = false;
    // The file was rebuilt, or its keys, password or creation stamp changed.
    bool changedAlready = false;
};

// The committing close of a wallet file: the buffered cards that differ from the stored ones, the
// cards the sync removed, the categories, the side's sync state and the copy marks, committed in
// one with the changes the engine would have committed on its own, then compacted.
class WalletFileCommit {
public:
    // The side names the wallet in the errors and saves its sync state; the path is the side's
    // file, read in place; the reader answers for the stored cards and categories.
    WalletFileCommit(WalletView& side, const std::wstring& path, WalletFileReader& reader);

    // The write the next commit marks the file with; none while its mark is 0. `evenIfUnchanged`:
    // the file is committed for the mark alone when nothing else changed.
    void markNextCommit(const CopyWrite& write, bool evenIfUnchanged)
    {
        m_nextWrite = write;
        m_markEvenIfUnchanged = evenIfUnchanged;
    }
    // Whether the last commit wrote the file (its changes, or its mark alone).
    bool wroteFile() const { return m_wroteFile; }
    // The engine commits a re-encryption or a new password on its own; in a sync they wait, in a
    // transaction held open, for the close that commits everything else of this file with them.
    void holdChangesUntilClose(DBWallet::Wallet& wallet);
    // Whether the commit would write the buffered card.
    bool willWrite(DBWallet::Wallet& wallet, int64_t id, const BufferedCard& card, bool rewriteCards);
    // Writes the changes and commits them when anything changed (or the file is new): the marks
    // move on and the commit count is the file's new one. Answers whether anything changed. A
    // failed write names the file and why the file system refused it.
    bool commit(DBWallet::Wallet& wallet, const FileChanges& changes, CopyMarks& marks, uint32_t& commitCount);
    // Ends the use: what was held and not committed is dropped, and the wallet closed.
    void closeWallet(DBWallet::Wallet& wallet);

    static bool categoriesEqual(const CategoryEntry& a, const CategoryEntry& b);
    static bool categoryMapsEqual(const CategoryMap& a, const CategoryMap& b);

private:
    bool writeChanges(DBWallet::Wallet& wallet, const FileChanges& changes, CopyMarks& marks, uint32_t& commitCount);
    bool writeCards(DBWallet::Wallet& wallet, const FileChanges& changes);
    // False for a card only read, which the close need not compare with the stored one.
    static bool mayDifferFromStored(const BufferedCard& card, bool rewriteCards);
    // Whether the buffered card differs from the stored one (any code of the read but 0 and 46 is
    // thrown); a missing stored card is 46.
    bool differsFromStored(DBWallet::Wallet& wallet, int64_t id, const BufferedCard& card, bool rewriteCards,
                           uint32_t& readCode);
    bool deleteRemovedCards(DBWallet::Wallet& wallet, const CardIndex& index);
    bool writeCategories(DBWallet::Wallet& wallet, const CategoryMap& categories, bool created);
    static bool removeUnusedFileSections(DBWallet::Wallet& wallet);
    // The marks after the pending write, kept with the file's commit count once it is committed.
    void writeCopyMarks(DBWallet::Wallet& wallet, CopyMarks& marks, uint32_t committedAt, const CardIndex& index);
    // The digests of the cards' records as this commit stores them, and of their headers (names and
    // categories): what identifies the write's cards once a writer that adds no mark changed the file.
    struct RecordDigests {
        std::map<int64_t, uint32_t> records, headers;
        // None where a file's head cannot be read: the records' lists stand without it.
        std::optional<std::map<int64_t, uint32_t>> files;
    };
    // None where one cannot be read or there are too many to list.
    static std::optional<RecordDigests> recordDigests(DBWallet::Wallet& wallet, const CardIndex& index);
    void storeCopyMarks(DBWallet::Wallet& wallet, const CopyMarks& marks);
    static void commitAndCompact(DBWallet::Wallet& wallet);
    // Ends the held transaction: commits it, or drops every change since it began; the engine's
    // code.
    uint32_t endHeldChanges(DBWallet::Wallet& wallet, bool keep);

    WalletView& m_side;
    const std::wstring& m_path;
    WalletFileReader& m_reader;
    bool m_holdingChanges = false;
    CopyWrite m_nextWrite;
    bool m_markEvenIfUnchanged = false;
    bool m_wroteFile = false;
};

} // namespace Sync
