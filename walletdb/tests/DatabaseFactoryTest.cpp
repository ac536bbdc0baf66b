// The factory of database objects: the version of new wallets, the block-number width by
// version, refusing versions and files older than asked for, and never leaving a half-made file.
#include "WalletTestSupport.h"

#include "base/PlatformFactory.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbVersions.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DBWallet;
using namespace wallettest;

namespace {

// Reads two bytes, low byte first: 0D 00 gives 13. The caller must make sure that offset + 1 lies
// within the bytes.
uint16_t headerWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

// Restores the process default when a test changed it.
struct CurrentVersionGuard {
    // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests do
    // not inherit a changed version.
    ~CurrentVersionGuard() { setCurrentDatabaseVersion(13); }
};

} // namespace

TEST(DatabaseFactory, VersionZeroMeansTheCurrentVersionWhichTakesOnly12Or13)
{
    CurrentVersionGuard guard;
    EXPECT_EQ(getCurrentDatabaseVersion(), 13u);
    struct Case {
        uint32_t set;
        uint32_t current;
    };
    // The order of the cases matters, because a refused value leaves the previous one standing:
    // 11, 14 and 0 come after 12 and keep 12, and 7 comes after 13 and keeps 13.
    for (const Case& c : {Case{12, 12}, Case{11, 12}, Case{14, 12}, Case{0, 12}, Case{13, 13}, Case{7, 13}}) {
        setCurrentDatabaseVersion(c.set);
        EXPECT_EQ(getCurrentDatabaseVersion(), c.current) << c.set;
        // Each round uses a scratch file of its own, so the wallet is newly made with the current
        // version and not opened with an earlier one.
        ScratchFile file("factory-current");
        uint32_t code = 0;
        Database db = openWallet(file, code, 0);
        ASSERT_EQ(code, 0u);
        EXPECT_EQ(db->getDatabaseVersion(), c.current);
    }
}

TEST(DatabaseFactory, EachVersionGetsItsClassAndItsBlockNumberWidth)
{
    // What a new file of each version must show: the format word of the block file, the length of
    // the settings record, and the class of the object. Versions 7 to 12 share the first two; 13
    // has its own format and four more bytes of settings.
    struct Case {
        uint32_t version;
        uint16_t accessFormat;
        uint16_t settingsLength;
        bool (*isClass)(WalletDatabase*);
    };
    const Case cases[] = {
        {7, 2, 168, [](WalletDatabase* db) { return dynamic_cast<WalletDb7*>(db) != nullptr; }},
        {8, 2, 168, [](WalletDatabase* db) { return dynamic_cast<WalletDb8*>(db) != nullptr; }},
        {9, 2, 168, [](WalletDatabase* db) { return dynamic_cast<WalletDb9*>(db) != nullptr; }},
        {10, 2, 168, [](WalletDatabase* db) { return dynamic_cast<WalletDb10*>(db) != nullptr; }},
        {11, 2, 168, [](WalletDatabase* db) { return dynamic_cast<WalletDb11*>(db) != nullptr; }},
        {12, 2, 168, [](WalletDatabase* db) { return dynamic_cast<WalletDb12*>(db) != nullptr; }},
        {13, 3, 172, [](WalletDatabase* db) { return dynamic_cast<WalletDb13*>(db) != nullptr; }},
    };
    for (const Case& c : cases) {
        ScratchFile file("factory-versions");
        uint32_t code = 0;
        {
            // The inner scope closes the wallet before its file is read as raw bytes.
            Database db = openWallet(file, code, c.version);
            ASSERT_EQ(code, 0u) << c.version;
            EXPECT_TRUE(c.isClass(db.get())) << c.version;
        }
        const std::vector<uint8_t> bytes = fileBytes(file);
        EXPECT_EQ(headerWord(bytes, 136), c.accessFormat) << c.version;
        EXPECT_EQ(headerWord(bytes, 256), c.settingsLength) << c.version;
        // The settings record starts at offset 256 with its length word; the version is the word
        // after it.
        EXPECT_EQ(headerWord(bytes, 256 + 2), c.version);
        std::string banner(kWalletBanner);
        // The banner fills bytes 16 to 127. Padding the expected text with zeros to 112 bytes
        // makes the comparison cover the unused tail as well.
        banner.resize(112, '\0');
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 16, 112), banner);
        // No version is passed this time, so the class has to follow from the version stored in
        // the file.
        Database reopened = openWallet(file, code);
        ASSERT_EQ(code, 0u);
        EXPECT_TRUE(c.isClass(reopened.get())) << c.version;
    }
}

TEST(DatabaseFactory, OlderThanTheMinimumOrNewerThan13IsRefusedAndTheFileUnchanged)
{
    ScratchFile file("factory-refused");
    uint32_t code = 0;
    // The returned wallet is dropped at the end of the statement, which closes it before the bytes
    // are taken.
    openWallet(file, code, 7);
    ASSERT_EQ(code, 0u);
    const std::vector<uint8_t> seven = fileBytes(file);
    // The last argument is the oldest version accepted. It is inclusive: 12 refuses this version 7
    // file, and 7 below lets it open.
    EXPECT_EQ(openWallet(file, code, 0, 12), nullptr);
    EXPECT_EQ(code, DBW_DATABASE_VERSION_OLD);
    EXPECT_EQ(fileBytes(file), seven);
    EXPECT_NE(openWallet(file, code, 0, 7), nullptr);
    EXPECT_EQ(code, 0u);

    // Byte 2 is the low byte of the version word. The high byte is already 0 in a version 7 file,
    // so this one byte turns it into 14.
    ASSERT_EQ(patchSettings(file.widePath(), [](uint8_t* settings) { settings[2] = 14; }), 0u);
    const std::vector<uint8_t> fourteen = fileBytes(file);
    // Starts as true so that the false expected below must have been set by the call.
    bool created = true;
    std::unique_ptr<WalletDbCommon> db =
        openWalletDatabase(GetPlatform(), fileAt(file.widePath()), created, code, 0, 0, 0, 0);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(code, DBW_DATABASE_VERSION);
    EXPECT_FALSE(created);
    EXPECT_EQ(fileBytes(file), fourteen);

    // The step that picks the class is asked directly with a block file that was never opened, so
    // the refusal depends on the version number alone.
    std::unique_ptr<DBAccess> blockFile = std::make_unique<DBAccess>();
    EXPECT_EQ(createDbForVersion(14, blockFile, code), nullptr);
    EXPECT_EQ(code, DBW_DATABASE_VERSION);
}

TEST(DatabaseFactory, AWalletThatCannotBeCreatedLeavesNoFile)
{
    ScratchFile file("factory-nocreate");
    uint32_t code = 0;
    EXPECT_EQ(openWallet(file, code, 14), nullptr);
    EXPECT_EQ(code, DBW_DATABASE_VERSION);
    // Whether the version is refused before or after a file is made, nothing may be left at the
    // path.
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}
