// The common database: opening checks on a wallet built byte by byte, the password lock-out,
// the extra settings section, transactions, the closing maintenance, validating cards and
// writing a copy in another format version.
#include "walletdb/tests/WalletTestSupport.h"

#include "base/PlatformFactory.h"
#include "base/posix/PosixPlatform.h"
#include "base/testing/MemoryPlatform.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/PasswordLockoutClock.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionStream.h"
#include "walletdb/versions/WalletDbVersions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

using namespace DBWallet;
using namespace wallettest;

namespace {

// Stores the value low byte first, so 0x0281 at offset 12 becomes 0x81, 0x02. The offset is not
// checked: both it and the byte after it must lie inside the vector.
void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

// A format-12 wallet laid out by hand: a settings record of 168 bytes naming an empty category
// section (2), an empty card section (3) and an empty second card section (4), with the MD5 of
// the empty password, encryption type 5 and the application identifier in the header.
void writeHandBuiltWallet(const ScratchFile& file, const std::u16string& identifier, uint16_t version = 12,
                          uint16_t length = 168)
{
    WalletImage image;
    // The ids 2, 3 and 4 have to agree with the ones stored in the settings record at offsets 20,
    // 22 and 24, since the record is how the category and card sections are found.
    image.addSection(2, 3, 1, 0, {});
    image.addSection(3, 3, 2, 0, {});
    image.addSection(4, 3, 2, 0, {});
    // The buffer stays 172 bytes long whatever length the caller asks for. A case that passes 172
    // instead of 168 therefore changes the length field and nothing else in the record.
    std::vector<uint8_t> settings(172, 0);
    put16(settings, 0, length);
    put16(settings, 2, version);
    put16(settings, 4, 144);
    put16(settings, 12, 0x0001 | 0x0080 | 0x0200);
    put16(settings, 20, 2);
    put16(settings, 22, 3);
    put16(settings, 24, 4);
    put16(settings, 26, 1);
    const uint8_t md5OfNothing[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                      0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    std::copy(md5OfNothing, md5OfNothing + 16, settings.begin() + 36);
    put16(settings, 80, 5);
    put16(settings, 82, 5);
    image.setAppData(settings);
    image.writeTo(file.path());

    // The identifier: eight 16-bit units at 140; the header's words must again sum to 0.
    std::vector<uint8_t> bytes = fileBytes(file);
    // An identifier shorter than eight units is padded with zeros. The last unit lands at 140 + 2
    // * 7 = 154, so the field ends before offset 156.
    for (size_t i = 0; i < 8; ++i)
        put16(bytes, 140 + 2 * i, i < identifier.size() ? identifier[i] : 0);
    // The checksum word is zeroed first, because its old value would otherwise be counted in the
    // new sum.
    put16(bytes, 132, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 512; i += 2)
        sum = uint16_t(sum + (bytes[i] | bytes[i + 1] << 8));
    // The negated sum wraps modulo 65536. A sum of 0x1234 gives 0xEDCC, and the two add up to
    // 0x10000, which is 0 in 16 bits.
    put16(bytes, 132, uint16_t(0 - sum));
    std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Hands back a copy of the settings record. A changed copy has no effect on the wallet until it is
// passed to setSettings, as the lock-out test does.
SettingsRecord settingsOf(WalletDatabase& db)
{
    SettingsRecord settings;
    db.getSettings(settings.bytes, SettingsRecord::SIZE);
    return settings;
}

} // namespace

TEST(WalletDbCommon, HandBuiltWalletOpensAndItsHeaderIsChecked)
{
    struct Case {
        const char16_t* identifier;
        uint16_t version;
        uint16_t length;
        uint32_t result;
    };
    // Each rejected row differs from the first in one value, so the result code can be tied to it.
    // Versions 0 and 14 are refused as versions, while 13 is a known version that does not go with
    // a record length of 168, just as 12 does not go with 172.
    const Case cases[] = {
        {u"Kestrin ", 12, 168, 0},
        {u"Kexxxxxx", 12, 168, 0}, // only the first two units are checked
        {u"Velmo   ", 12, 168, DBW_APPLICATION_ID},
        {u"Kestrin ", 0, 168, DBW_DATABASE_VERSION},
        {u"Kestrin ", 14, 168, DBW_DATABASE_VERSION},
        {u"Kestrin ", 13, 168, DBW_DATABASE_FORMAT},
        {u"Kestrin ", 12, 172, DBW_DATABASE_FORMAT},
    };
    for (const Case& c : cases) {
        ScratchFile file("common-handbuilt");
        writeHandBuiltWallet(file, c.identifier, c.version, c.length);
        // Taken before the open, so that a refused wallet can be compared byte for byte
        // afterwards.
        const std::vector<uint8_t> before = fileBytes(file);
        uint32_t code = 0;
        Database db = openWallet(file, code);
        EXPECT_EQ(code, c.result) << c.version << " " << c.length;
        if (!db) {
            EXPECT_EQ(fileBytes(file), before) << "a wallet that did not open is not written to";
            continue;
        }
        // The version in the settings record decides which class is created; 12 must give this
        // one.
        EXPECT_NE(dynamic_cast<WalletDb12*>(db.get()), nullptr);
        EXPECT_FALSE(db->isUnlocked());
        // The header carries the MD5 of the empty password, so the empty string has to unlock the
        // wallet.
        ASSERT_EQ(db->providePassword(L""), 0u);
        // Both counts start at 9 so that a call which leaves its output alone cannot pass for one
        // that reports 0.
        uint32_t categories = 9;
        uint64_t cards = 9;
        EXPECT_EQ(db->getCategoryCount(categories), 0u);
        EXPECT_EQ(categories, 0u);
        EXPECT_EQ(db->getCardCount(cards), 0u);
        EXPECT_EQ(cards, 0u);
        // Adding to the wallet shows that the empty sections laid out by hand can also be written,
        // and that the card's secret comes back from them.
        const uint64_t category = addCategory(*db, L"New");
        ASSERT_EQ(addCard(*db, category, L"Card", L"secret"), 0u);
        uint32_t read = 0;
        EXPECT_EQ(cardSecret(*db, category, L"Card", read), L"secret");
    }
}

TEST(WalletDbCommon, LockoutRunsOnTheLocalClockAndAnExpiredOneIsClearedOnQuery)
{
    // A zone well east of UTC: a start written in one time base and read in another would be
    // ten hours off.
    const char* zone = std::getenv("TZ");
    // The value is copied because the setenv call below may invalidate the text getenv points to.
    // After that, zone serves just to tell whether the variable was set at all.
    const std::string savedZone = zone ? zone : "";
    // POSIX zone strings count hours west of UTC as positive, so "UTC-10" means local time is ten
    // hours ahead. tzset makes the C library take up the new value.
    setenv("TZ", "UTC-10", 1);
    tzset();

    ScratchFile file("common-lockout");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    ASSERT_EQ(change(*db, [&] { return db->setLockAfterFailures(true); }), 0u);
    ASSERT_EQ(change(*db, [&] { return db->setRetryCount(3); }), 0u);
    ASSERT_EQ(change(*db, [&] { return db->setLockoutDuration(60); }), 0u);

    // Starts as true so that the false expected below has to come from the query.
    bool locked = true;
    uint32_t limit = 0;
    ASSERT_EQ(db->getPasswordLockout(locked, limit), 0u);
    EXPECT_FALSE(locked);
    EXPECT_EQ(limit, 3u);

    ASSERT_EQ(db->setPasswordLockout(true), 0u);
    const uint32_t start = settingsOf(*db).get32(SettingsRecord::LOCK_TIME);
    // The clock may tick between the write and this check, hence the two seconds of tolerance. A
    // mix-up of UTC and local time would show as a difference of 36000 seconds.
    EXPECT_NEAR(double(start), double(lockoutClockSeconds(GetPlatform())), 2.0);
    ASSERT_EQ(db->getPasswordLockout(locked, limit), 0u);
    EXPECT_TRUE(locked);

    // Started long enough ago: cleared in the file by the query itself.
    ASSERT_EQ(change(*db,
                     [&] {
                         SettingsRecord settings = settingsOf(*db);
                         // The lock-out lasts 60 seconds, so a start moved back by 61 puts its end
                         // one second in the past.
                         settings.set32(SettingsRecord::LOCK_TIME, start - 61);
                         return db->setSettings(settings.bytes, SettingsRecord::SIZE);
                     }),
              0u);
    ASSERT_EQ(db->getPasswordLockout(locked, limit), 0u);
    EXPECT_FALSE(locked);
    // Reopening makes the next check read the stored record, so a lock-out cleared in memory alone
    // would be noticed.
    db.reset();
    db = openWallet(file, code);
    ASSERT_EQ(code, 0u);
    EXPECT_EQ(settingsOf(*db).get32(SettingsRecord::LOCK_TIME), 0u);

    // Lifting the lock-out explicitly must also put the start time back to 0, without waiting for
    // it to expire.
    ASSERT_EQ(db->setPasswordLockout(true), 0u);
    ASSERT_EQ(db->setPasswordLockout(false), 0u);
    EXPECT_EQ(settingsOf(*db).get32(SettingsRecord::LOCK_TIME), 0u);

    if (zone)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(WalletDbCommon, ExtraSettingsSectionIsMadeOnFirstWriteAndReadBack)
{
    ScratchFile file("common-settingssection");
    uint32_t code = 0;
    Database db = openWallet(file, code, 13);
    ASSERT_EQ(code, 0u);
    char buffer[64] = {};
    // A new wallet has no such section, and reading reports that as an error of its own instead of
    // returning empty data.
    EXPECT_EQ(db->readSettingsSection(buffer, sizeof buffer), DBW_ERR_SXN_NOT_FOUND);
    const std::string data(1300, 'q');
    ASSERT_EQ(change(*db, [&] { return db->writeSettingsSection(data.data(), uint32_t(data.size())); }), 0u);
    // The settings record now holds a nonzero section number, which is how the section is found
    // again after the wallet is reopened.
    EXPECT_NE(settingsOf(*db).get32(SettingsRecord::SETTINGS_SECTION), 0u);
    db.reset();
    db = openWallet(file, code);
    ASSERT_EQ(code, 0u);
    std::string back(data.size(), '\0');
    ASSERT_EQ(db->readSettingsSection(back.data(), uint32_t(back.size())), 0u);
    EXPECT_EQ(back, data);
    // A shorter write replaces the start of the section and does not cut off the rest. Reading
    // four bytes gives the three new ones and then a 'q' from the earlier 1300.
    ASSERT_EQ(change(*db, [&] { return db->writeSettingsSection("xyz", 3); }), 0u);
    ASSERT_EQ(db->readSettingsSection(buffer, 4), 0u);
    EXPECT_EQ(std::string(buffer, 4), "xyzq");
}

TEST(WalletDbCommon, AFailedTransactionForgetsTheCategoriesAndCardsItChanged)
{
    ScratchFile file("common-rollback");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    // This category and its card are stored before the transaction begins, so the rollback must
    // leave them alone.
    const uint64_t kept = addCategory(*db, L"Kept");
    ASSERT_EQ(addCard(*db, kept, L"Kept card", L"1"), 0u);

    ASSERT_EQ(db->beginTransaction(true), 0u);
    const uint64_t lost = addCategory(*db, L"Lost");
    ASSERT_EQ(addCard(*db, kept, L"Lost card", L"2"), 0u);
    // Ending with a nonzero code rolls the changes back and returns that same code, so the caller
    // still sees the original error.
    EXPECT_EQ(db->endTransaction(DBW_ERR_COPYFAILED), DBW_ERR_COPYFAILED);

    uint32_t categories = 0;
    uint64_t cards = 0;
    // The counts are asked of the same open database, without a reopen, so what it holds in memory
    // must have gone back to one category and one card as well.
    EXPECT_EQ(db->getCategoryCount(categories), 0u);
    EXPECT_EQ(categories, 1u);
    EXPECT_EQ(db->getCardCount(cards), 0u);
    EXPECT_EQ(cards, 1u);
    Category* category = nullptr;
    EXPECT_EQ(db->getCategory(lost, category), DBW_CATEGORY_NOT_PRESENT);
    // What the file keeps is what a later commit keeps.
    ASSERT_EQ(addCard(*db, kept, L"Later", L"3"), 0u);
    db.reset();
    db = openWallet(file, code);
    ASSERT_EQ(db->providePassword(L""), 0u);
    EXPECT_EQ(db->getCardCount(cards), 0u);
    // The two cards are "Kept card" and "Later". A third would mean that the later commit had
    // carried the rolled-back card into the file.
    EXPECT_EQ(cards, 2u);
}

TEST(WalletDbCommon, ClosingDeletesShortcutsWhoseCardIsGoneUnlessSkipped)
{
    // Both runs build the same wallet and differ in the skip flag alone, so the fate of the
    // shortcut can be put down to the closing maintenance.
    for (bool skip : {false, true}) {
        ScratchFile file("common-orphans");
        uint32_t code = 0;
        Database db = openWallet(file, code, 12);
        ASSERT_EQ(code, 0u);
        const uint64_t category = addCategory(*db, L"Cards");
        ASSERT_EQ(addCard(*db, category, L"Source", L"s"), 0u);
        DDCardRec source;
        ASSERT_EQ(db->getCardViewByName(L"Source", category, source), 0u);
        // A shortcut refers to its card by id, so the id given to the stored source has to be read
        // back first.
        const uint64_t sourceId = source.LongLongFieldValue(DDCardRec::CARD_ID);
        ASSERT_EQ(change(*db,
                         [&]() -> uint32_t {
                             DDCardRec shortcut;
                             EXPECT_EQ(shortcut.CreateShortcut(L"Shortcut", category, sourceId), 0u);
                             return db->addCard(shortcut, true);
                         }),
                  0u);
        // Deleting the source leaves the shortcut in place; removing it is left to the close. The
        // skip flag must be set before the reset below, which closes the wallet.
        ASSERT_EQ(change(*db, [&] { return db->deleteCard(sourceId, false, nullptr); }), 0u);
        db->setSkipCloseMaintenance(skip);
        db.reset();

        db = openWallet(file, code);
        ASSERT_EQ(code, 0u);
        DDCardRec shortcut;
        EXPECT_EQ(db->getCardViewByName(L"Shortcut", category, shortcut), skip ? 0u : DBW_RECORD_NOT_FOUND) << skip;
    }
}

// The Linux platform with wallets in memory files, whose reads are counted.
class MemoryFilePlatform : public platformlibposix::PosixPlatform {
public:
    // The same file system is handed out on each call, so a wallet closed by one database can be
    // reopened by the next for as long as this platform lives.
    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return m_files.get(); }
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override { return m_threads; }
    // A running count, so a caller takes it before and after a step and compares the two.
    int reads(const std::wstring& path) { return m_files->file(path)->faults.reads; }

private:
    cpplib::TCRefPtr<kestrintesting::MemoryFileSystem> m_files{new kestrintesting::MemoryFileSystem};
    cpplib::TCRefPtr<cpplib::ThreadSystem> m_threads{new kestrintesting::TestThreadSystem};
};

TEST(WalletDbCommon, ClosingReadsTheCardsAgainOnlyWhenAShortcutMayHaveLostItsCard)
{
    struct Case {
        const char* name;
        bool olderOrphan;  // a shortcut to a missing card, left by a program that did not clean up
        bool deleteSource; // else a field of another card is edited
        bool readsAtClose;
    };
    // The close should read the cards again if a card that a shortcut points to was deleted in
    // this session, or if the wallet already held an orphan when it was opened. A plain field edit
    // in a wallet without orphans must not cost those reads.
    const Case cases[] = {
        {"a field edit", false, false, false},
        {"the shortcut's card deleted", false, true, true},
        {"a field edit in a wallet that already held an orphan", true, false, true},
    };
    const std::wstring path = L"/wallets/close.wlt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared ahead of the database, which is given a pointer to it, so that it is destroyed
        // after the database. A fresh platform for each case also starts with no files.
        MemoryFilePlatform platform;
        uint32_t code = 0;
        Database db = openWallet(path, code, 12, 0, &platform);
        ASSERT_EQ(code, 0u);
        const uint64_t category = addCategory(*db, L"Cards");
        ASSERT_EQ(addCard(*db, category, L"Source", L"s"), 0u);
        ASSERT_EQ(addCard(*db, category, L"Other", L"o"), 0u);
        DDCardRec source;
        ASSERT_EQ(db->getCardViewByName(L"Source", category, source), 0u);
        const uint64_t sourceId = source.LongLongFieldValue(DDCardRec::CARD_ID);
        const auto addShortcut = [&](const wchar_t* name, uint64_t to) {
            return change(*db, [&]() -> uint32_t {
                DDCardRec shortcut;
                EXPECT_EQ(shortcut.CreateShortcut(name, category, to), 0u);
                return db->addCard(shortcut, true);
            });
        };
        ASSERT_EQ(addShortcut(L"Shortcut", sourceId), 0u);
        if (c.olderOrphan) {
            // No card has the id 777, so this shortcut is an orphan from the start. Maintenance is
            // skipped for this one close, otherwise the orphan would be gone before the session
            // under test begins.
            ASSERT_EQ(addShortcut(L"Stray", 777), 0u);
            db->setSkipCloseMaintenance(true);
            db.reset();
            db = openWallet(path, code, 0, 0, &platform);
            ASSERT_EQ(code, 0u);
            ASSERT_EQ(db->providePassword(L""), 0u);
        }

        if (c.deleteSource) {
            ASSERT_EQ(change(*db, [&] { return db->deleteCard(sourceId, false, nullptr); }), 0u);
        } else {
            ASSERT_EQ(change(*db,
                             [&]() -> uint32_t {
                                 DDCardRec other;
                                 EXPECT_EQ(db->getCardByName(category, L"Other", other, true), 0u);
                                 EXPECT_EQ(other.SetCharField(DDCardRec::NOTES, L"edited"), 0u);
                                 return db->updateCard(other.LongLongFieldValue(DDCardRec::CARD_ID), other, true);
                             }),
                      0u);
        }
        // Taken right before the close, so reads made by the setup and the edit do not count.
        const int readsBefore = platform.reads(path);
        // Closed explicitly to get at the result code, which a reset would not return.
        EXPECT_EQ(db->close(), 0u);
        EXPECT_EQ(platform.reads(path) > readsBefore, c.readsAtClose);
        db.reset();

        db = openWallet(path, code, 0, 0, &platform);
        ASSERT_EQ(code, 0u);
        ASSERT_EQ(db->providePassword(L""), 0u);
        DDCardRec card;
        EXPECT_EQ(db->getCardViewByName(L"Shortcut", category, card), c.deleteSource ? DBW_RECORD_NOT_FOUND : 0u);
        // Expected in all three cases: the first two never add "Stray", and in the third the close
        // removes it although the session only edited another card.
        EXPECT_EQ(db->getCardViewByName(L"Stray", category, card), DBW_RECORD_NOT_FOUND);
        // The neighbouring card must come through the maintenance unharmed, with its edit where
        // one was made.
        EXPECT_EQ(cardSecret(*db, category, L"Other", code), c.deleteSource ? L"o" : L"edited");
    }
}

TEST(WalletDbCommon, ValidateCardsListsExactlyTheBrokenCard)
{
    ScratchFile file("common-validate");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    auto* parent = new Category;
    // The ids are set by hand so that cards can be filed under 4141 and 4242 without looking the
    // categories up. Appending the parent brings the child along.
    parent->setName(L"Parent");
    parent->setId(4141);
    auto* child = new Category;
    child->setName(L"Child");
    child->setId(4242);
    parent->addChild(child);
    ASSERT_EQ(change(*db, [&] { return db->appendCategory(parent); }), 0u);
    ASSERT_EQ(addCard(*db, 4141, L"Good", L"1"), 0u);
    ASSERT_EQ(addCard(*db, 4242, L"Also good", L"2"), 0u);
    // A shortcut to a card the wallet does not have.
    ASSERT_EQ(change(*db,
                     [&]() -> uint32_t {
                         DDCardRec shortcut;
                         EXPECT_EQ(shortcut.CreateShortcut(L"Stray", 4242, 777), 0u);
                         return db->addCard(shortcut, true);
                     }),
              0u);
    // With a password set, the check runs on a wallet that is no longer protected by the empty
    // one.
    ASSERT_EQ(db->setPassword(L"pw"), 0u);

    WalletDatabase::InvalidCardList invalid;
    // An entry put in beforehand. The count of 1 below shows that validateCards empties the list
    // before filling it.
    invalid.append(WalletDatabase::InvalidCardInfo());
    ASSERT_EQ(db->validateCards(invalid), 0u);
    ASSERT_EQ(invalid.count(), 1u);
    const WalletDatabase::InvalidCardInfo& entry = invalid.head()->value;
    EXPECT_EQ(entry.name, L"Stray");
    EXPECT_EQ(entry.parentId, 4242u);
    EXPECT_EQ(entry.result, DCR_INVALID_SHORTCUT_SOURCE);
    // The path runs from the outermost category down to the one holding the card, joined with a
    // slash.
    EXPECT_EQ(entry.categoryPath, L"Parent/Child");
    DDCardRec stray;
    ASSERT_EQ(db->getCardViewByName(L"Stray", 4242, stray), 0u);
    EXPECT_EQ(entry.cardId, stray.LongLongFieldValue(DDCardRec::CARD_ID));
}

TEST(WalletDbCommon, SectionCountsAndCompaction)
{
    ScratchFile file("common-sections");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    const uint64_t category = addCategory(*db, L"Files");
    const std::vector<uint8_t> small(1000, 1);
    const std::vector<uint8_t> large(200000, 2);
    ASSERT_EQ(addCard(*db, category, L"Small", L"s", &small), 0u);
    ASSERT_EQ(addCard(*db, category, L"Large", L"l", &large), 0u);

    uint32_t files = 0, used = 0, available = 0;
    ASSERT_EQ(db->countFileSections(files), 0u);
    ASSERT_EQ(db->countUsedSections(used), 0u);
    ASSERT_EQ(db->countAvailableSections(available), 0u);
    EXPECT_EQ(files, 2u);
    // The category document, the two card sections and the two files.
    EXPECT_EQ(used, 5u);
    // With 5 sections in use this comes to 192 - 2 - 5 = 185.
    EXPECT_EQ(available, 192u - 2u - used);

    DDCardRec largeCard;
    ASSERT_EQ(db->getCardViewByName(L"Large", category, largeCard), 0u);
    ASSERT_EQ(
        change(*db, [&] { return db->deleteCard(largeCard.LongLongFieldValue(DDCardRec::CARD_ID), true, nullptr); }),
        0u);
    ASSERT_EQ(db->countFileSections(files), 0u);
    EXPECT_EQ(files, 1u);
    // Measured after the deletion, so the drop in size is the work of compact and not of
    // deleteCard.
    int64_t before = 0, after = 0;
    ASSERT_TRUE(db->getFileSize(before));
    EXPECT_EQ(db->compact(), 0u);
    ASSERT_TRUE(db->getFileSize(after));
    // The deleted file held 200000 bytes; at least 150001 of them must be given back, which leaves
    // room for the sizes not matching exactly.
    EXPECT_LT(after, before - 150000);
    // A second run finds nothing to reclaim and says so with its own code, not with 0.
    EXPECT_EQ(db->compact(), DBA_COMPACT_UNNEEDED);
    uint32_t read = 0;
    // The file that stayed must still be readable in full after the compaction.
    EXPECT_EQ(cardPicture(*db, category, L"Small", read), small);
}

TEST(WalletDbCommon, AWalletThatFailsToOpenIsNotTouchedByTheClosingMaintenance)
{
    ScratchFile file("common-failedopen");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    const uint64_t category = addCategory(*db, L"Cards");
    // The orphan gives the maintenance something to delete. Without it, an unchanged file would
    // prove nothing.
    ASSERT_EQ(change(*db,
                     [&]() -> uint32_t {
                         DDCardRec shortcut;
                         EXPECT_EQ(shortcut.CreateShortcut(L"Orphan", category, 777), 0u);
                         return db->addCard(shortcut, true);
                     }),
              0u);
    db->setSkipCloseMaintenance(1);
    db.reset();
    // A category document that cannot be read: the open fails after every table is attached.
    {
        // Opened below the wallet classes, which would not write a broken category document. The
        // block closes this access before the file's bytes are taken.
        DBAccess raw;
        bool created = false;
        ASSERT_EQ(raw.open(file.widePath().c_str(), created, 0, 0), 0u);
        SettingsRecord settings;
        ASSERT_EQ(settings.read(raw), 0u);
        SectionStream document(raw);
        ASSERT_EQ(raw.beginTransaction(true), 0u);
        ASSERT_EQ(document.open(settings.get16(SettingsRecord::CATEGORY_SECTION)), 0u);
        // The write runs first and its result ends the transaction, so a failed write is rolled
        // back and also fails the test. Five bytes at the start are enough to spoil the document.
        ASSERT_EQ(raw.endTransaction(document.write("\xFF\xFF\xFF\xFF\xFF", 5)), 0u);
    }
    const std::vector<uint8_t> before = fileBytes(file);
    EXPECT_EQ(openWallet(file, code), nullptr);
    EXPECT_EQ(code, DBW_CATEGORIES_NOT_OPEN);
    EXPECT_EQ(fileBytes(file), before);
}
