// A damaged copy of the wallet in the folder, synchronized two ways through Sync Now: each is
// refused before anything is written, or merged so that the local wallet stays sound.
#include "SyncRunFixture.h"

#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "sync/testing/WalletDamage.h"
#include "walletdb/DDCardRec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>

using DBWallet::DDCardRec;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

enum class Outcome { Refused, Merged, Either };

// What the test knows of the wallet it damages.
struct Ids {
    std::wstring remote;
    uint64_t bank = 0, cards = 0, visa = 0, amex = 0, shortcut = 0;
};

struct Damage {
    const char* name;
    std::function<bool(const Ids&)> apply;
    Outcome outcome;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// A bit of a field of a card's stored record: `word` words after the field's id word.
std::function<bool(const Ids&)> flipIn(uint64_t Ids::*card, uint16_t field, size_t word, int bit)
{
    return [=](const Ids& ids) {
        const size_t at = synctesting::storedFieldWord(ids.remote, ids.*card, field);
        return at != 0 && synctesting::flipCardRecordBit(ids.remote, ids.*card, at + word, bit);
    };
}

std::function<bool(const Ids&)> flipInVisa(uint16_t field, size_t word, int bit)
{
    return flipIn(&Ids::visa, field, word, bit);
}

// A bit of the last words of Visa's stored record: the cipher text of its end marker and padding.
std::function<bool(const Ids&)> flipNearVisasEnd(size_t wordsFromEnd, int bit)
{
    return [=](const Ids& ids) {
        const size_t length = synctesting::storedRecordWords(ids.remote, ids.visa);
        return length > wordsFromEnd &&
               synctesting::flipCardRecordBit(ids.remote, ids.visa, length - wordsFromEnd, bit);
    };
}

// The category "Cards" is kept as text: its name and its identifier in hexadecimal.
std::function<bool(const Ids&)> flipNearText(const std::function<std::string(const Ids&)>& text, std::ptrdiff_t offset,
                                             int bit)
{
    return [=](const Ids& ids) { return synctesting::flipBitNear(ids.remote, text(ids), offset, bit); };
}

std::string hexOf(uint64_t id)
{
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(id));
    return text;
}

std::function<bool(const Ids&)> rewrite(uint64_t Ids::*card, std::function<uint32_t(DDCardRec&)> edit)
{
    return [=](const Ids& ids) { return synctesting::rewriteCard(ids.remote, L"secret", ids.*card, edit) == 0; };
}

std::function<bool(const Ids&)> cutTo(double fraction)
{
    return [=](const Ids& ids) {
        return synctesting::truncateFile(
            ids.remote, static_cast<size_t>(static_cast<double>(bytesOf(ids.remote).size()) * fraction));
    };
}

const Damage kDamages[] = {
    // One bit of a name makes another well-formed name: no check can tell, the rename comes over.
    {"CardNameOneLetter", flipInVisa(DDCardRec::NAME, 1, 0), Outcome::Merged},
    {"CardNameControlCharacter", flipInVisa(DDCardRec::NAME, 1, 6), Outcome::Refused},
    {"CardNameRunsOn", flipInVisa(DDCardRec::NAME, 5, 0), Outcome::Refused},
    {"CardCategoryReference", flipInVisa(DDCardRec::PARENT_ID, 4, 13), Outcome::Refused},
    {"CardTypeFieldLost", flipInVisa(DDCardRec::CARD_TYPE, 0, 0), Outcome::Refused},
    {"CardNameFieldLost", flipInVisa(DDCardRec::NAME, 0, 2), Outcome::Refused},
    // A flipped identifier is another well-formed identifier: the card comes over under it.
    {"CardIdentifier", flipInVisa(DDCardRec::CARD_ID, 1, 3), Outcome::Either},
    {"ProtectedChecksum", flipInVisa(DDCardRec::PROTECTED_HASH, 3, 0), Outcome::Refused},
    {"EncryptionDelimiter", flipInVisa(DDCardRec::DELIMITER, 1, 2), Outcome::Refused},
    {"ProtectedPart", flipInVisa(DDCardRec::DELIMITER, 12, 5), Outcome::Refused},
    {"ProtectedPartEnd", flipNearVisasEnd(2, 1), Outcome::Refused},
    {"CategoryNameOneLetter", flipNearText([](const Ids&) { return std::string("Cards"); }, 0, 0), Outcome::Merged},
    {"CategoryIdentifierDigit", flipNearText([](const Ids& ids) { return hexOf(ids.cards); }, 4, 0), Outcome::Either},
    {"CategoryIdentifierNotHex", flipNearText([](const Ids& ids) { return hexOf(ids.cards); }, 4, 6), Outcome::Either},
    {"CategoryFieldTag", flipNearText([](const Ids&) { return std::string("Cards"); }, -2, 0), Outcome::Either},
    {"DanglingCategoryReference",
     rewrite(&Ids::amex, [](DDCardRec& card) { return card.SetLongLongField(DDCardRec::PARENT_ID, 0x1234); }),
     Outcome::Refused},
    {"LostTypeField", rewrite(&Ids::amex, [](DDCardRec& card) { return card.DeleteField(DDCardRec::CARD_TYPE); }),
     Outcome::Refused},
    {"ShortcutToNoCard", flipIn(&Ids::shortcut, DDCardRec::SHORTCUT_SOURCE_ID, 4, 12), Outcome::Refused},
    // A settings flag that says the whole card table is encrypted, under a header sealed again.
    {"SettingsFlagUnderAValidHeader",
     [](const Ids& ids) {
         return synctesting::rewriteHeader(ids.remote, [](uint8_t* header) { header[256 + 12] ^= 0x02; });
     },
     Outcome::Refused},
    {"CutInHalf", cutTo(0.5), Outcome::Refused},
    {"CutToTheHeader", [](const Ids& ids) { return synctesting::truncateFile(ids.remote, 512); }, Outcome::Refused},
};

class DamagedRemote : public runtest::SyncRunTest, public ::testing::WithParamInterface<Damage> {
protected:
    // A local wallet synchronized once with the folder, which now holds a copy of it.
    void SetUp() override
    {
        {
            TestWallet wallet(home);
            ids.bank = wallet.addCategory(L"Bank");
            ids.cards = wallet.addCategory(L"Cards", ids.bank);
            ids.visa = wallet.addCard(L"Visa", ids.bank, L"4111 1111");
            ids.amex = wallet.addCard(L"Amex", ids.bank, L"3782");
            wallet.addCard(L"Library", ids.cards, L"card 17");
            ids.shortcut = wallet.addShortcut(L"Visa - Shortcut", ids.cards, ids.visa);
        }
        ids.remote = remote;
        linkAndCopyOut();
        ASSERT_TRUE(synctesting::cardCheckFailures(remote, L"secret").empty());
    }

    Ids ids;
};

} // namespace

TEST_P(DamagedRemote, IsRefusedOrMergedSoundly)
{
    const Damage& damage = GetParam();
    const auto localBefore = synctesting::contentOf(home, L"secret");
    const std::vector<uint8_t> localBytes = bytesOf(home);
    ASSERT_TRUE(damage.apply(ids)) << "the damage could not be done";
    const std::vector<uint8_t> remoteBytes = bytesOf(remote);

    TestSyncDelegate delegate;
    run(&delegate);
    const QString log = runtest::newestRun();
    const bool refused = log.contains(QStringLiteral("is damaged"));
    const QString updated = QStringLiteral("was updated");

    // Whatever happened, the local wallet opens and every card passes the card check.
    EXPECT_EQ(synctesting::cardCheckFailures(home, L"secret"), std::vector<std::wstring>{}) << log.toStdString();
    if (damage.outcome != Outcome::Either) {
        EXPECT_EQ(refused, damage.outcome == Outcome::Refused) << log.toStdString();
    }
    if (refused) {
        // Refused before anything was written: both files are as they were, the user is told where.
        EXPECT_EQ(SyncMain::lastSyncResult(), 3);
        EXPECT_TRUE(log.contains(QString::fromStdWString(remote))) << log.toStdString();
        EXPECT_FALSE(log.contains(updated)) << log.toStdString();
        // It says what the user can do, and names a card by its name or as one without a name.
        // Only what loses nothing: the backups here are of the local wallet, never the location's.
        EXPECT_TRUE(log.contains(QStringLiteral("remove that file"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("backup"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("&quot;&quot;")) || log.contains(QStringLiteral("\"\"")))
            << log.toStdString();
        EXPECT_TRUE(bytesOf(home) == localBytes);
        EXPECT_TRUE(bytesOf(remote) == remoteBytes);
        EXPECT_TRUE(delegate.passwordQuestions.empty());
    } else if (synctesting::contentOf(home, L"secret") == localBefore) {
        // A run that changed nothing never reports a merge.
        EXPECT_FALSE(log.contains(updated)) << log.toStdString();
    }
    if (damage.outcome == Outcome::Merged) {
        EXPECT_NE(synctesting::contentOf(home, L"secret"), localBefore);
        EXPECT_EQ(synctesting::contentOf(home, L"secret").size(), localBefore.size());
    }

    // The next run changes nothing more and finds the wallets as the first left them.
    const auto afterFirst = synctesting::contentOf(home, L"secret");
    TestSyncDelegate again;
    run(&again);
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), afterFirst);
    EXPECT_TRUE(synctesting::cardCheckFailures(home, L"secret").empty());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedRemote, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });
