// Which wallet the folder holds rests on what the last sync recorded of it: a card pasted from the
// local wallet into another wallet, an empty last-sync copy, or a lost record never make another
// wallet count as the same one. Without a yes to "merge it?" nothing is merged; with it nothing is
// deleted.
#include "SyncRunFixture.h"

#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "walletdb/DDCardRec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using DBWallet::DDCardRec;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;
using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

class WalletIdentity : public runtest::SyncRunTest {
protected:
    // The local wallet with that many cards, synchronized with the folder twice.
    void makeLocal(int cards)
    {
        {
            TestWallet wallet(home);
            if (cards > 0) {
                const uint64_t bank = wallet.addCategory(L"Bank");
                for (int i = 0; i < cards; ++i)
                    wallet.addCard((L"Mine " + std::to_wstring(i)).c_str(), bank, L"mine");
            }
        }
        ASSERT_NO_FATAL_FAILURE(linkAndCopyOut());
        TestSyncDelegate second;
        run(&second);
        ASSERT_EQ(result, SyncResult::Succeeded);
    }

    // Another wallet of the same name in the folder: 50 cards of its own and, when pastedName is
    // given, that card of the local wallet pasted in under its own id, as Copy and Paste keeps it.
    void replaceFolder(const wchar_t* password, const wchar_t* pastedName = nullptr)
    {
        uint64_t pastedId = 0;
        if (pastedName) {
            TestWallet local(home);
            pastedId = local.cardId(pastedName);
            ASSERT_NE(pastedId, 0u);
        }
        fs::remove(runtest::pathOf(remote));
        TestWallet other(remote, 13, password);
        const uint64_t bank = other.addCategory(L"Theirs");
        for (int i = 0; i < 50; ++i)
            other.addCard((L"Theirs " + std::to_wstring(i)).c_str(), bank, L"theirs");
        if (pastedId)
            ASSERT_EQ(other.addCard(pastedName, bank, L"mine",
                                    [&](DDCardRec& card) {
                                        return card.SetLongLongField(DDCardRec::CARD_ID,
                                                                     static_cast<int64_t>(pastedId));
                                    }),
                      pastedId);
    }

    std::wstring identityPath() const { return lastSyncPath() + L".identity"; }

    // Sync Now with the answer to "merge it?"; the folder wallet's password is given when asked.
    TestSyncDelegate& syncAnswering(bool merge, const wchar_t* folderPassword)
    {
        delegate = std::make_unique<TestSyncDelegate>();
        delegate->mergeAnswers = {merge};
        delegate->passwordAnswers = {std::wstring(folderPassword), std::wstring(folderPassword)};
        run(delegate.get());
        return *delegate;
    }

    std::unique_ptr<TestSyncDelegate> delegate;
};

// Another wallet holding one card pasted from the local wallet, with a password of its own or with
// the same password.
class PastedCard : public WalletIdentity, public ::testing::WithParamInterface<const wchar_t*> {};

} // namespace

TEST_P(PastedCard, IsNoProofOfTheSameWallet)
{
    const wchar_t* password = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeLocal(40));
    ASSERT_NO_FATAL_FAILURE(replaceFolder(password, L"Mine 7"));
    const Content local = synctesting::contentOf(home, L"secret");
    const Content theirs = synctesting::contentOf(remote, password);

    // Refused unless the user says yes: both files untouched.
    TestSyncDelegate& refused = syncAnswering(false, password);
    EXPECT_EQ(refused.mergeQuestions.size(), 1u);
    EXPECT_EQ(result, SyncResult::Failed);
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), local);
    EXPECT_EQ(synctesting::contentOf(remote, password), theirs);
    EXPECT_TRUE(std::wstring(password) == L"secret" || !synctesting::opensWith(home, password));

    // Merged on yes, as on a first sync: nothing deleted, the local password kept.
    TestSyncDelegate& merged = syncAnswering(true, password);
    EXPECT_EQ(merged.mergeQuestions.size(), 1u);
    EXPECT_NE(result, SyncResult::Failed) << runtest::newestRun().toStdString();
    const Content after = synctesting::contentOf(home, L"secret");
    for (const auto& [name, card] : local)
        EXPECT_EQ(after.count(name), 1u) << QString::fromStdWString(name).toStdString();
    for (const auto& [name, card] : theirs)
        EXPECT_EQ(after.count(name), 1u) << QString::fromStdWString(name).toStdString();
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), after);
    EXPECT_TRUE(std::wstring(password) == L"secret" || !synctesting::opensWith(home, password));
}

INSTANTIATE_TEST_SUITE_P(Passwords, PastedCard, ::testing::Values(L"other", L"secret"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return std::wstring(info.param) == L"secret" ? "SamePassword" : "OtherPassword";
                         });

namespace {

class IdentityCases;

struct IdentityCase {
    const char* name;
    int localCards;
    // What happens after the last sync, before the run under test.
    std::function<void(IdentityCases&)> after;
    // Whether the run must ask "merge it?" (and is answered no).
    bool asked;
};

void PrintTo(const IdentityCase& identityCase, std::ostream* out) { *out << identityCase.name; }

class IdentityCases : public WalletIdentity, public ::testing::WithParamInterface<IdentityCase> {
public:
    void replaceFolderWith(const wchar_t* password, const wchar_t* pastedName = nullptr)
    {
        replaceFolder(password, pastedName);
    }
    void removeRecord() { fs::remove(runtest::pathOf(identityPath())); }
    void damageRecord()
    {
        std::ofstream file(runtest::pathOf(identityPath()), std::ios::binary | std::ios::trunc);
        file << "Kestrin sync identity 1\nfile=\nkey-type=two\n";
    }
    void addCardThere()
    {
        TestWallet wallet(remote);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Made there", 0, L"there");
    }
};

const IdentityCase kIdentityCases[] = {
    // The last sync saw a wallet without a card or a category: another wallet is still another.
    {"EmptyLastSyncCopy", 0, [](IdentityCases& c) { c.replaceFolderWith(L"other"); }, true},
    {"EmptyLastSyncCopySamePassword", 0, [](IdentityCases& c) { c.replaceFolderWith(L"secret"); }, true},
    // Without the record, the last-sync copy's own data key says which wallet it was made with,
    // even when that copy holds nothing: only a copy made by this very sync is a first sync.
    {"RecordDeletedEmptyLastSyncCopy", 0,
     [](IdentityCases& c) {
         c.removeRecord();
         c.replaceFolderWith(L"other");
     },
     true},
    {"RecordDamagedEmptyLastSyncCopySamePassword", 0,
     [](IdentityCases& c) {
         c.damageRecord();
         c.replaceFolderWith(L"secret");
     },
     true},
    {"RecordDeletedPastedCard", 12,
     [](IdentityCases& c) {
         c.removeRecord();
         c.replaceFolderWith(L"secret", L"Mine 3");
     },
     true},
    {"RecordDamagedPastedCard", 12,
     [](IdentityCases& c) {
         c.damageRecord();
         c.replaceFolderWith(L"other", L"Mine 3");
     },
     true},
    // The same wallet without its record syncs as it always did.
    {"RecordDeletedSameWallet", 12,
     [](IdentityCases& c) {
         c.removeRecord();
         c.addCardThere();
     },
     false},
    {"RecordDeletedEmptySameWallet", 0,
     [](IdentityCases& c) {
         c.removeRecord();
         c.addCardThere();
     },
     false},
    {"RecordDamagedSameWallet", 12,
     [](IdentityCases& c) {
         c.damageRecord();
         c.addCardThere();
     },
     false},
};

} // namespace

TEST_P(IdentityCases, AskOnlyWhenTheFolderHoldsAnotherWallet)
{
    const IdentityCase& identityCase = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeLocal(identityCase.localCards));
    {
        // Cards made here since.
        TestWallet wallet(home);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Made here", 0, L"here");
    }
    identityCase.after(*this);
    ASSERT_FALSE(HasFatalFailure());
    const Content local = synctesting::contentOf(home, L"secret");
    const Content remoteSecret = synctesting::contentOf(remote, L"secret");

    TestSyncDelegate& delegate = syncAnswering(false, L"other");
    EXPECT_EQ(delegate.mergeQuestions.size(), identityCase.asked ? 1u : 0u) << runtest::newestRun().toStdString();
    // Whatever was asked, the local wallet keeps every card and its password.
    const Content after = synctesting::contentOf(home, L"secret");
    for (const auto& [name, card] : local)
        EXPECT_EQ(after.count(name), 1u) << QString::fromStdWString(name).toStdString();
    EXPECT_FALSE(synctesting::opensWith(home, L"other"));
    if (identityCase.asked) {
        EXPECT_EQ(after, local);
        EXPECT_EQ(result, SyncResult::Failed);
    } else {
        EXPECT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
        EXPECT_EQ(after.count(L"Made there"), 1u);
        EXPECT_EQ(synctesting::contentOf(remote, L"secret"), after);
        EXPECT_EQ(remoteSecret.size() + 1, after.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentityCases, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) {
                             return std::string(info.param.name);
                         });
