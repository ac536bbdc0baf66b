/*
 * Plays out several computers that sync one wallet inside a scratch folder: each has its own
 * wallet file, sync set-up and password cache, and the file-sync service is a plain file copy
 * between their replicas. The constructor links a wallet that need not exist yet. A test then
 * makes the wallet at `home`, runs sync(true) so that the missing side is created, and carries the
 * copy across before the next computer syncs. The wallet helpers open a file by path, change it
 * and close it again, so a sync between two calls meets a closed wallet. They all rely on the
 * password "secret".
 */
#include "SyncComputers.h"

#include "CardValues.h"

#include "base/qt/ErrorObject.h"
#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace runtest {

namespace fs = std::filesystem;

// With root R and name A the wallet is R/A/wallet/Home.wlt and, without a shared folder, the
// replica's file is R/A/replica/Home.wlt. Only the folders are created here, not the wallet files.
// `home` has to be set before knowPassword and link, which both read it, and `target` before it is
// linked.
Computer::Computer(const fs::path& root, const char* name, const QString& sharedFolder)
{
    fs::create_directories(root / name / "wallet");
    home = QString::fromStdString((root / name / "wallet" / "Home.wlt").string()).toStdWString();
    if (sharedFolder.isEmpty()) {
        fs::create_directories(root / name / "replica");
        folder = QString::fromStdString((root / name / "replica").string());
    } else {
        folder = sharedFolder;
    }
    copy = folder.toStdWString() + L"/Home.wlt";
    target = std::make_shared<FolderTarget>(folder, QStringLiteral("Shared"));
    // The folder and path of Second are prepared for every computer, but the wallet is not linked
    // with them until linkSecond.
    fs::create_directories(root / name / "Second");
    secondFolder = QString::fromStdString((root / name / "Second").string());
    secondCopy = secondFolder.toStdWString() + L"/Home.wlt";
    knowPassword(L"secret");
    link(target);
}

void Computer::linkSecond()
{
    secondTarget = std::make_shared<FolderTarget>(secondFolder, QStringLiteral("Second"));
    link(secondTarget);
}

// The old link is found by its location and removed with direction 3. The check for the last-sync
// copy has to come before `target` is replaced, because syncDataOf names the folder from the
// current target.
void Computer::relink()
{
    WalletTargetLinks& links = setup->walletTargetLinks();
    // The loop works on a copy of each link because setDirection takes a pointer to a link that is
    // not const.
    for (WalletTargetLink link : links.getAll())
        if (link.target->location() == target->location())
            ASSERT_EQ(links.setDirection(3, &link, nullptr), 0);
    ASSERT_FALSE(fs::exists(syncDataOf(*this) / "Home.wlt.lastsync"));
    target = std::make_shared<FolderTarget>(folder, QStringLiteral("Shared"));
    link(target);
}

// Linking takes two steps: the link is made from the location, then given direction 0, which is
// two-way.
void Computer::link(const std::shared_ptr<FolderTarget>& location)
{
    ErrorObject error;
    WalletTargetLink made =
        setup->walletTargetLinks().createTargetLinkFromTarget(location, QString::fromStdWString(home), nullptr, &error);
    EXPECT_TRUE(made.target);
    EXPECT_EQ(setup->walletTargetLinks().setDirection(0, &made, nullptr), 0);
}

SyncResult Computer::sync(bool createMissing)
{
    synctesting::TestSyncDelegate delegate;
    // One "yes" for each link: after linkSecond there are two links, so two answers are queued.
    // Without createMissing none is queued.
    if (createMissing)
        delegate.createAnswers.assign(setup->walletTargetLinks().getAll().size(), true);
    const SyncResult result = sync(delegate);
    EXPECT_TRUE(delegate.mergeQuestions.empty());
    return result;
}

SyncResult Computer::sync(synctesting::TestSyncDelegate& delegate)
{
    return SyncMain::performSyncOnLinks(folderKinds(), setup->walletTargetLinks().getAll(), &delegate, setup, nullptr,
                                        passwords);
}

// The run gets a list of one link but the whole set-up, so the link left out stays in the set-up.
// Locations are compared as paths rather than as strings.
SyncResult Computer::syncOnly(const std::shared_ptr<FolderTarget>& location)
{
    std::vector<WalletTargetLink> inReach;
    for (const WalletTargetLink& made : setup->walletTargetLinks().getAll())
        if (pathOf(made.target->location().toStdWString()) == pathOf(location->location().toStdWString()))
            inReach.push_back(made);
    EXPECT_EQ(inReach.size(), 1u) << "no link with " << location->location().toStdString();
    synctesting::TestSyncDelegate delegate;
    const SyncResult result =
        SyncMain::performSyncOnLinks(folderKinds(), inReach, &delegate, setup, nullptr, passwords);
    EXPECT_TRUE(delegate.mergeQuestions.empty());
    return result;
}

// The whole cache is replaced, so a password known before is forgotten. It is held for the path of
// `home` alone.
void Computer::knowPassword(const wchar_t* password)
{
    passwords = std::make_shared<TestPasswordCache>(QString::fromStdWString(home), password);
}

fs::path Computer::identity() const
{
    return pathOf(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString()) +
                  L"/Home.wlt.lastsync.identity");
}

// The source has to exist, and overwrite_existing is needed because copy_file otherwise refuses a
// target that is already there.
void serviceKeeps(const std::wstring& from, const std::wstring& to)
{
    fs::copy_file(pathOf(from), pathOf(to), fs::copy_options::overwrite_existing);
}

// Meant for computers with replicas of their own: at one shared folder both paths name the same
// file, and copy_file reports an error for that.
void carry(const Computer& from, const Computer& to) { serviceKeeps(from.copy, to.copy); }

void carrySecond(const Computer& from, const Computer& to) { serviceKeeps(from.secondCopy, to.secondCopy); }

// Only the wallet file goes over. Unlike copyHome, this leaves the sync data behind, so the new
// computer gets no last-sync copy from the old one.
void giveWalletCopy(const Computer& from, const Computer& to)
{
    fs::copy_file(fs::path(from.home), fs::path(to.home), fs::copy_options::overwrite_existing);
}

// The first sync has to come before any carry, since it makes the file that is carried. A failed
// ASSERT only returns from this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void share(Computer& first, const std::vector<Computer*>& others)
{
    ASSERT_EQ(first.sync(true), SyncResult::Succeeded);
    for (Computer* other : others) {
        carry(first, *other);
        ASSERT_EQ(other->sync(true), SyncResult::Succeeded);
    }
}

// This is the folder of the link with Shared; the link with Second is not looked at.
fs::path syncDataOf(const Computer& computer)
{
    return pathOf(Sync::makeSyncDataFolder(computer.target->syncDataFolderName().toStdWString()));
}

void copyHome(const Computer& from, const Computer& to)
{
    fs::copy_file(pathOf(from.home), pathOf(to.home), fs::copy_options::overwrite_existing);
    // Computers at one folder share its file: only a replica of their own is copied.
    if (from.copy != to.copy)
        fs::copy_file(pathOf(from.copy), pathOf(to.copy), fs::copy_options::overwrite_existing);
    fs::create_directories(syncDataOf(to));
    for (const fs::directory_entry& entry : fs::directory_iterator(syncDataOf(from)))
        if (entry.path().filename().string().rfind("Home.wlt.lastsync", 0) == 0)
            fs::copy_file(entry.path(), syncDataOf(to) / entry.path().filename(), fs::copy_options::overwrite_existing);
}

// The text is cut at its placeholders, so "Card %s has %d notes" would be looked for as "Card",
// "has" and "notes". Pieces of three characters or fewer, here "has", are skipped because they
// could match anywhere. The pieces may stand in any order in the log. An empty text answers false,
// so a key without a text cannot pass as found.
bool logTells(const QString& log, const wchar_t* key)
{
    const QString text = QString::fromStdWString(Sync::resourceText(key));
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("%l?[sdu]")));
    for (const QString& part : parts)
        if (part.trimmed().size() > 3 && !log.contains(part.trimmed()))
            return false;
    return !text.isEmpty();
}

bool logTellsChangedOnBothSides(const QString& log)
{
    return logTells(log, Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES) ||
           logTells(log, Sync::IDS_SYNCLOG_CARDCHANGEDONBOTHSIDESKEPTAS);
}

// B must have synced before, so that its replica holds the upload that is carried to A.
QString bothSyncOverBsUpload(Computer& a, Computer& b)
{
    carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << newestRun().toStdString();
    // A's log is taken before B syncs, because newestRun would then answer B's run.
    const QString log = newestRun();
    carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << newestRun().toStdString();
    return log;
}

QString serviceKeepsBsUploadThenBothSync(Computer& a, Computer& b)
{
    const QString log = bothSyncOverBsUpload(a, b);
    EXPECT_FALSE(logTellsChangedOnBothSides(log)) << log.toStdString();
    return log;
}

// Only the second half of each pair, the notes, is printed, as in "Visa: first".
std::string listed(const Content& content)
{
    std::string text;
    for (const auto& [name, card] : content)
        text += QString::fromStdWString(name + L": " + card.second + L"\n").toStdString();
    return text;
}

// cardId answers 0 for a name the wallet does not hold, which ends the edit before anything is
// written.
void edit(const std::wstring& path, const wchar_t* card, const std::wstring& notes)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t id = wallet.cardId(card);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(wallet.editNotes(id, notes.c_str()), 0u);
}

void deleteCard(const std::wstring& path, const wchar_t* card)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t gone = wallet.cardId(card);
    ASSERT_NE(gone, 0u);
    ASSERT_EQ(wallet.change([&] { return wallet.wallet.deleteCard(static_cast<int64_t>(gone), true, nullptr); }), 0u);
}

void addCard(const std::wstring& path, const wchar_t* name)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    ASSERT_NE(wallet.addCard(name, wallet.addCategory(L"Added"), L"new"), 0u);
}

// No password is given here, unlike in the helpers that open a wallet already made: this one is
// new.
void makeStartingWallet(const std::wstring& path)
{
    synctesting::TestWallet wallet(path);
    const uint64_t bank = wallet.addCategory(L"Bank");
    for (const wchar_t* name : {L"Visa", L"Amex", L"Library", L"Gym"})
        wallet.addCard(name, bank, L"first");
}

void makeTwoCardWallet(const std::wstring& path)
{
    synctesting::TestWallet wallet(path);
    const uint64_t bank = wallet.addCategory(L"Bank");
    ASSERT_NE(wallet.addCard(L"Visa", bank, L"first",
                             [](DBWallet::DDCardRec& card) { return card.SetCharField(kPasswordField, L"1111"); }),
              0u);
    ASSERT_NE(wallet.addCard(L"Amex", bank, L"first"), 0u);
}

// Equal sizes together with every expected name found rule out extra cards. If Visa and Amex are
// expected and the wallet also holds "Visa 2", the size check reports 3 against 2. That check does
// not end the function, so missing names are reported too; the count before at() does, because
// at() throws for an absent name.
void expectExactly(const std::wstring& path, const std::map<std::wstring, std::wstring>& expected,
                   const std::string& where)
{
    const Content content = synctesting::contentOf(path, L"secret");
    EXPECT_EQ(content.size(), expected.size()) << where << "\n" << listed(content);
    for (const auto& [name, notes] : expected) {
        ASSERT_EQ(content.count(name), 1u) << where << ": " << QString::fromStdWString(name).toStdString() << "\n"
                                           << listed(content);
        EXPECT_EQ(content.at(name).second, notes) << where << "\n" << listed(content);
    }
}

// The wallet ends with four cards more than before: five added and one deleted.
void work(const std::wstring& path, const wchar_t* who, const wchar_t* edited, const wchar_t* deleted)
{
    {
        // This block closes the wallet before edit and deleteCard open the same file again.
        synctesting::TestWallet wallet(path);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        const uint64_t folder = wallet.addCategory((std::wstring(L"New on ") + who).c_str());
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(wallet.addCard((std::wstring(L"New on ") + who + L" " + std::to_wstring(i)).c_str(), folder, who),
                      0u);
    }
    ASSERT_NO_FATAL_FAILURE(edit(path, edited, std::wstring(L"edited on ") + who));
    ASSERT_NO_FATAL_FAILURE(deleteCard(path, deleted));
}

namespace {

// The folder is made by a function because both computers are constructed in the initializer list,
// before the constructor's body could create it.
QString sharedFolderIn(const ScratchFolder& scratch)
{
    fs::create_directories(scratch.path() / "shared");
    return QString::fromStdString((scratch.path() / "shared").string());
}

} // namespace

// Members are initialized in the order they are declared: the scratch folder first, then the
// shared folder inside it, then the computers that use both.
TwoComputers::TwoComputers()
    : shared(sharedFolderIn(scratch)), a(scratch.path(), "A", shared), b(scratch.path(), "B", shared)
{}

void TwoComputers::bringInStep()
{
    ASSERT_NO_FATAL_FAILURE(makeTwoCardWallet(a.home));
    ASSERT_NO_FATAL_FAILURE(syncInStep());
}

// The first round may create what is missing: A makes the folder's copy and B makes its wallet
// from it. The second round runs without that permission.
void TwoComputers::syncInStep()
{
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
}

void TwoComputers::settle()
{
    // A run that ends with messages is accepted, as a conflict on the way leaves a warning. Only a
    // failed run counts against the test.
    for (Computer* computer : {&a, &b, &a, &b})
        EXPECT_NE(computer->sync(), SyncResult::Failed);
}

std::vector<std::pair<const char*, std::wstring>> TwoComputers::everyWallet() const
{
    // Both computers use the same file in the folder, so A's path to it stands for B's too.
    return {{"on A", a.home}, {"on B", b.home}, {"in the folder", a.copy}};
}

void InStep::SetUp()
{
    makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(syncInStep());
    // Tests that build on this fixture start from equal wallets, so a difference found later comes
    // from what they did.
    ASSERT_EQ(synctesting::contentOf(a.home, L"secret"), synctesting::contentOf(b.home, L"secret"));
}

void ReplicasInStep::SetUp()
{
    makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(share(a, {&b}));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_EQ(synctesting::contentOf(a.home, L"secret"), synctesting::contentOf(b.home, L"secret"));
}

// The order may name only this fixture's two computers, since whichever is not A has its upload
// carried to A. After {&a, &b} both replicas hold B's upload. With `mustSucceed`, a run that falls
// short ends the loop before its upload is carried.
void ReplicasInStep::syncInTurn(std::initializer_list<Computer*> order, bool mustSucceed)
{
    for (Computer* computer : order) {
        const SyncResult result = computer->sync();
        if (mustSucceed)
            ASSERT_EQ(result, SyncResult::Succeeded) << newestRun().toStdString();
        else
            EXPECT_NE(result, SyncResult::Failed) << newestRun().toStdString();
        carry(*computer, computer == &a ? b : a);
    }
}

std::vector<std::pair<const char*, std::wstring>> ReplicasInStep::everyWallet() const
{
    return {{"on A", a.home}, {"on B", b.home}, {"A's replica", a.copy}};
}

std::map<std::wstring, CardValues> byName(const std::vector<CardValues>& cards)
{
    std::map<std::wstring, CardValues> named;
    for (const CardValues& card : cards)
        named[card.name] = card;
    return named;
}

// For a writer whose count is 3, two more writes are numbered 4 and 5, each with a new mark. A
// writer must already be in the counts, or the check for 0 stops the helper.
void writtenMoreOften(const std::wstring& path, const std::vector<uint64_t>& writers, size_t writes)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
    ASSERT_EQ(wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
    Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
    for (const uint64_t writer : writers) {
        ASSERT_NE(marks.counts().countOf(writer), 0u);
        // after() gives a new set of marks, so the result is stored back and countOf reads the
        // raised number in the next round.
        for (size_t n = 0; n < writes; ++n)
            marks = marks.after(
                Sync::CopyWrite{Sync::CopyMarks::newMark(), writer, marks.counts().countOf(writer) + 1, {}, {}});
    }
    const std::vector<uint8_t> written = marks.toBytes();
    ASSERT_EQ(wallet.change([&] {
        return wallet.wallet.writeSettingsSection(written.data(), static_cast<uint32_t>(written.size()));
    }),
              0u);
}

uint64_t writerOf(const Computer& computer) { return writerIn(syncDataOf(computer)); }

uint64_t writerIn(const fs::path& syncData)
{
    synctesting::TestWallet copy((syncData / "Home.wlt.lastsync").wstring());
    std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
    // The section is read without giving the wallet's password. A read that fails answers 0, the
    // same as a copy without evidence.
    if (copy.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0)
        return 0;
    // The evidence starts 8 bytes into the section.
    const std::optional<Sync::DescentEvidence> evidence =
        Sync::DescentEvidence::fromBytes(bytes.data() + 8, bytes.size() - 8);
    return evidence ? evidence->writer : 0;
}

} // namespace runtest
