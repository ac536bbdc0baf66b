// Writing a copy of a wallet in another format version: every category, card, embedded file and
// setting goes over under the copy's own password; a failed copy leaves no file behind.
#include "WalletTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbVersions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace DBWallet;
using namespace wallettest;

namespace {

// A format 12 wallet with a nested category, two cards, settings and a password, from which the
// tests make their copies. The values set here are the ones expectCopied looks for, so the two
// have to change together.
struct Source {
    explicit Source(const char* name) : file(name)
    {
        uint32_t code = 0;
        db = openWallet(file, code, 12);
        // Setup is checked with EXPECT because the ASSERT macros return from the function in a way
        // a constructor does not allow.
        EXPECT_EQ(code, 0u);
        auto* top = new Category;
        top->setName(L"Top");
        // Fixed ids let the cards below and expectCopied name the categories by number.
        top->setId(100);
        auto* inner = new Category;
        inner->setName(L"Inner");
        inner->setId(101);
        top->addChild(inner);
        EXPECT_EQ(change(*db, [&] { return db->appendCategory(top); }), 0u);
        EXPECT_EQ(addCard(*db, 100, L"One", L"first secret"), 0u);
        EXPECT_EQ(addCard(*db, 101, L"Two", L"second secret", &picture), 0u);
        EXPECT_EQ(change(*db, [&] { return db->setInactivityTimeout(300); }), 0u);
        EXPECT_EQ(change(*db, [&] { return db->setRetryCount(4); }), 0u);
        EXPECT_EQ(change(*db, [&] { return db->setPasswordHint(L"a hint"); }), 0u);
        const uint16_t options = 0x0155;
        EXPECT_EQ(change(*db, [&] { return db->setCardDisplayOptions(&options); }), 0u);
        EXPECT_EQ(db->setPassword(L"source password"), 0u);
    }

    // Members are built before the constructor body runs, so picture is filled by the time addCard
    // takes its address. They are destroyed in reverse, so the database object is gone before the
    // scratch file is.
    ScratchFile file;
    Database db;
    std::vector<uint8_t> picture = std::vector<uint8_t>(4100, 0x17);
};

// Needs an unlocked copy, since it reads decrypted notes and a picture. Card display options are
// left to the callers because the formats differ there. A failed ASSERT ends this function alone,
// and the calling test runs on.
void expectCopied(WalletDatabase& copy, const std::vector<uint8_t>& picture)
{
    Category* inner = nullptr;
    ASSERT_EQ(copy.getCategory(101, inner), 0u);
    EXPECT_EQ(inner->getName(), L"Inner");
    ASSERT_NE(inner->getParent(), nullptr);
    EXPECT_EQ(inner->getParent()->getId(), 100u);
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(copy, 100, L"One", code), L"first secret");
    EXPECT_EQ(cardSecret(copy, 101, L"Two", code), L"second secret");
    EXPECT_EQ(cardPicture(copy, 101, L"Two", code), picture);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(copy.getInactivityTimeout(), 300u);
    EXPECT_EQ(copy.getRetryCount(), 4u);
    wchar_t hint[32] = {};
    EXPECT_EQ(copy.getPasswordHint(hint, 32), 0u);
    EXPECT_STREQ(hint, L"a hint");
}

} // namespace

TEST(WriteCopy, CopyInFormat7OpensAsFormat7OnlyWithoutAMinimum)
{
    Source source("copy-source7");
    ScratchFile target("copy-target7");
    ASSERT_EQ(source.db->writeCopy(fileAt(target.widePath()), L"copy password", 7), 0u);

    uint32_t code = 0;
    // Taken before the open that must be refused, so the comparison after it shows that the
    // refusal neither upgraded the file nor wrote to it.
    const std::vector<uint8_t> bytes = fileBytes(target);
    EXPECT_EQ(openWallet(target, code, 0, 12), nullptr);
    EXPECT_EQ(code, DBW_DATABASE_VERSION_OLD);
    EXPECT_EQ(fileBytes(target), bytes);

    Database copy = openWallet(target, code);
    ASSERT_EQ(code, 0u);
    EXPECT_NE(dynamic_cast<WalletDb7*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getDatabaseVersion(), 7u);
    // Tried while the copy is still locked, before the right password opens it.
    EXPECT_EQ(copy->providePassword(L"source password"), DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(copy->providePassword(L"copy password"), 0u);
    expectCopied(*copy, source.picture);
    // Format 7 keeps no card display options.
    uint16_t options = 0xC000;
    // The prefilled 0xC000 differs from the source's 0x0155 and from zero, so an untouched
    // variable can be told from a copied or cleared one.
    copy->getCardDisplayOptions(&options);
    EXPECT_EQ(options, 0xC000);
}

TEST(WriteCopy, CopyInFormat13WithoutAPasswordOpensWithoutAsking)
{
    Source source("copy-source13");
    ScratchFile target("copy-target13");
    // A null password gives a wallet without one although the source has its own, which is why
    // expectCopied can run below without providePassword.
    ASSERT_EQ(source.db->writeCopy(fileAt(target.widePath()), nullptr, 13), 0u);
    uint32_t code = 0;
    Database copy = openWallet(target, code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(copy->getDatabaseVersion(), 13u);
    EXPECT_TRUE(copy->isNoPasswordWallet());
    EXPECT_TRUE(copy->isUnlocked());
    expectCopied(*copy, source.picture);
    uint16_t options = 0;
    copy->getCardDisplayOptions(&options);
    EXPECT_EQ(options, 0x0155);
}

TEST(WriteCopy, AnExistingTargetIsLeftAloneAndAFailedCopyLeavesNoFile)
{
    Source source("copy-source-fail");
    ScratchFile existing("copy-existing");
    {
        // The stream is a temporary that is closed at the end of the statement, so the text is in
        // the file before writeCopy meets the path.
        std::ofstream(existing.path()) << "someone's file";
    }
    EXPECT_EQ(source.db->writeCopy(fileAt(existing.widePath()), L"pw", 12), DBW_FILE_EXISTS);
    EXPECT_EQ(fileBytes(existing),
              std::vector<uint8_t>({'s', 'o', 'm', 'e', 'o', 'n', 'e', '\'', 's', ' ', 'f', 'i', 'l', 'e'}));

    // A locked wallet cannot give its cards: the copy fails after its file was made.
    ASSERT_EQ(source.db->lock(), 0u);
    // A fresh path, so that an existing file cannot be the reason for the failure.
    ScratchFile target("copy-failed");
    EXPECT_EQ(source.db->writeCopy(fileAt(target.widePath()), L"pw", 12), DBW_PASSWORD_NOT_GIVEN);
    EXPECT_FALSE(std::filesystem::exists(target.path()));
    // And a retry once unlocked succeeds instead of finding the leftover.
    ASSERT_EQ(source.db->providePassword(L"source password"), 0u);
    ASSERT_EQ(source.db->writeCopy(fileAt(target.widePath()), L"pw", 12), 0u);
    uint32_t code = 0;
    Database copy = openWallet(target, code);
    ASSERT_EQ(code, 0u);
    ASSERT_EQ(copy->providePassword(L"pw"), 0u);
    expectCopied(*copy, source.picture);
}
