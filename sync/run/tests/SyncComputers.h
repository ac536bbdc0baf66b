#pragma once
#include "CardValues.h"
#include "SyncRunFixture.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace runtest {

// One computer: its wallet, its folder of the shared wallet ("Shared") and its own set-up, whose
// sync data (the last-sync copy and its record, the backups) is its own. The folder is the
// computer's replica of a file-sync service's folder, or, when given, a folder every computer
// reaches. The wallet may be linked with a second location too: the computer's replica of another
// service's folder, "Second".
struct Computer {
    Computer(const std::filesystem::path& root, const char* name, const QString& sharedFolder = QString());

    // Links the wallet two-way with this computer's replica of Second.
    void linkSecond();
    // Removes the link with Shared and adds it again: the link's sync data goes with it.
    void relink();
    // Sync Now, which must ask nothing; the user agrees to make a missing wallet, at each location,
    // when asked to.
    SyncResult sync(bool createMissing = false);
    // Sync Now with the delegate's answers.
    SyncResult sync(synctesting::TestSyncDelegate& delegate);
    // Sync Now with only this location in reach (the other's drive left out): the other link is kept
    // and not synced.
    SyncResult syncOnly(const std::shared_ptr<FolderTarget>& location);
    // The password the application closed the wallet with, from now on.
    void knowPassword(const wchar_t* password);
    // The record kept beside this computer's last-sync copy.
    std::filesystem::path identity() const;

    std::wstring home, copy;
    QString folder;
    std::shared_ptr<FolderTarget> target;
    // The computer's replica of Second and its file; its location once linked.
    QString secondFolder;
    std::wstring secondCopy;
    std::shared_ptr<FolderTarget> secondTarget;
    std::shared_ptr<SyncSetup> setup = std::make_shared<SyncSetup>(folderKinds().targetClasses);
    std::shared_ptr<Sync::SyncPasswordCache> passwords;

private:
    void link(const std::shared_ptr<FolderTarget>& location);
};

// A wallet's cards by name, as synctesting::contentOf reads them.
using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;
// The cards and their notes, a line each, for a failure's message.
std::string listed(const Content& content);
// The cards of `cards` by name (a name held twice keeps the last).
std::map<std::wstring, CardValues> byName(const std::vector<CardValues>& cards);
// A card's notes set, or the card deleted, in the wallet at `path` (password "secret").
void edit(const std::wstring& path, const wchar_t* card, const std::wstring& notes);
void deleteCard(const std::wstring& path, const wchar_t* card);
// A card of that name, notes "new", in a new category "Added".
void addCard(const std::wstring& path, const wchar_t* name);
// The starting wallet: Visa, Amex, Library and Gym, notes "first", in the category Bank.
void makeStartingWallet(const std::wstring& path);
// Visa (notes "first", password "1111") and Amex (notes "first") in the category Bank.
void makeTwoCardWallet(const std::wstring& path);
// Exactly these cards with these notes: nothing brought back, nothing doubled ("… 2").
void expectExactly(const std::wstring& path, const std::map<std::wstring, std::wstring>& expected,
                   const std::string& where);
// A user's work on one computer: five new cards ("New on <who> 0" …) in a new category, one card's
// notes set to "edited on <who>" and one card deleted.
void work(const std::wstring& path, const wchar_t* who, const wchar_t* edited, const wchar_t* deleted);

// The file-sync service keeps the file `from` in place of `to`.
void serviceKeeps(const std::wstring& from, const std::wstring& to);
// The file-sync service carries one replica's file over the other's.
void carry(const Computer& from, const Computer& to);
// The same for the computers' replicas of Second.
void carrySecond(const Computer& from, const Computer& to);
// `to`'s wallet is made a copy of `from`'s wallet file (a wallet given to a new computer).
void giveWalletCopy(const Computer& from, const Computer& to);
// The first computer's wallet, made already, makes the folder's copy; the service carries it to
// each of the others, whose wallets are made from it.
void share(Computer& first, const std::vector<Computer*>& others);

// Two computers that reach one folder.
struct TwoComputers {
    // Visa (notes "first", password "1111") and Amex in the category Bank, on A; then both sync twice.
    void bringInStep();
    // Both sync twice, A first, B making its wallet from the folder's.
    void syncInStep();
    // Each computer syncs in turn, A first, until both took the other's last upload.
    void settle();
    // The wallets a user can open: each computer's and the folder's, with where they are.
    std::vector<std::pair<const char*, std::wstring>> everyWallet() const;

    ScratchFolder scratch;
    QString shared;
    Computer a, b;

    TwoComputers();
};

// Two computers that reach one folder, no wallet made yet.
class AtOneFolder : public ::testing::Test, public TwoComputers {};

// Two computers that reach one folder, in step on the starting wallet.
class InStep : public ::testing::Test, public TwoComputers {
protected:
    void SetUp() override;
};

// Two computers that reach one folder, in step on Visa and Amex (TwoComputers::bringInStep).
class TwoCardsInStep : public ::testing::Test, public TwoComputers {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(bringInStep()); }
};

// Two computers, each with a replica of its own, in step on the starting wallet: A makes the shared
// copy; the service brings it to B, whose wallet is made from it; both sync once more.
class ReplicasInStep : public ::testing::Test {
protected:
    void SetUp() override;
    // The computers sync in this order, the service carrying each one's upload to the other's
    // replica before the next; with `mustSucceed`, each run must succeed, else it must not fail.
    void syncInTurn(std::initializer_list<Computer*> order, bool mustSucceed = false);
    // The wallets a user can open: each computer's and A's replica, with where they are.
    std::vector<std::pair<const char*, std::wstring>> everyWallet() const;

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
};

// The computer's sync data folder (its last-sync copy, kept bases, record and backups).
std::filesystem::path syncDataOf(const Computer& computer);
// A home folder copied to another computer: the wallet, the replica's file and the link's sync
// data (the last-sync copy, its kept bases and record) go over as they are.
void copyHome(const Computer& from, const Computer& to);
// Whether the log holds the line the message of this key makes: every part of its text between
// the values it is given.
bool logTells(const QString& log, const wchar_t* key);
// Whether the log says a card was changed on both sides (either form of the line).
bool logTellsChangedOnBothSides(const QString& log);
// The service keeps B's upload over A's replica; A syncs, then B takes A's upload and syncs, each run
// succeeding. Answers A's run's log.
QString bothSyncOverBsUpload(Computer& a, Computer& b);
// The same, and A's run must not say a card was changed on both sides.
QString serviceKeepsBsUploadThenBothSync(Computer& a, Computer& b);
// The wallet file's marks and counts as after this many more writes of each of these writers, each
// numbered one above its last (its cards as they are).
void writtenMoreOften(const std::wstring& path, const std::vector<uint64_t>& writers, size_t writes);

// The writer of this computer's link, as the evidence inside its last-sync copy names it; 0 when none.
uint64_t writerOf(const Computer& computer);
// The same for the link whose sync data folder this is.
uint64_t writerIn(const std::filesystem::path& syncData);

} // namespace runtest
