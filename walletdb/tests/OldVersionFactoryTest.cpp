// The factory's classes of format versions 1 to 6: fixture files of each version open as their
// own class (without a minimum version), with the category table of their version, and cannot
// be created.
#include "ScratchFolder.h"
#include "WalletFileBuilder.h"
#include "WalletTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/ResultCodes.h"
#include "walletdb/WalletDbOldVersions.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace DBWallet;
using namespace wallettest;
using walletfixture::WalletDescription;

TEST(OldVersionFactory, EachOldVersionOpensAsItsOwnClass)
{
    const struct {
        uint16_t version;
        bool (*isClass)(WalletDatabase*);
    } cases[] = {
        {1, [](WalletDatabase* db) { return typeid(*db) == typeid(WalletDb1); }},
        {2, [](WalletDatabase* db) { return typeid(*db) == typeid(WalletDb2); }},
        {3, [](WalletDatabase* db) { return typeid(*db) == typeid(WalletDb3); }},
        {4, [](WalletDatabase* db) { return typeid(*db) == typeid(WalletDb4); }},
        {5, [](WalletDatabase* db) { return typeid(*db) == typeid(WalletDb5); }},
        {6, [](WalletDatabase* db) { return typeid(*db) == typeid(WalletDb6); }},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        const std::wstring path = folder.file(("v" + std::to_string(c.version) + ".wlt").c_str());
        WalletDescription wallet(c.version);
        wallet.categories = {{.name = u"Only", .oldIndex = 3, .id = 3}};
        walletfixture::writeWalletFile(wallet, std::string(path.begin(), path.end()));
        uint32_t code = 0;
        Database db = openWallet(path, code, 0, 0);
        ASSERT_EQ(code, RESULT_OK) << c.version;
        EXPECT_TRUE(c.isClass(db.get())) << c.version;
        EXPECT_EQ(db->getDatabaseVersion(), c.version);
        uint32_t categories = 0;
        ASSERT_EQ(db->getCategoryCount(categories), RESULT_OK) << c.version;
        EXPECT_EQ(categories, 1u) << c.version;
        EXPECT_EQ(db->getCategoryTree()->head()->value->getIdCompanion(), 3) << c.version;
    }
    // A format-2 file with the record size of format 4 is not read with the wrong records.
    WalletDescription wrongSize(2);
    wrongSize.categoryMarker = 208;
    const std::wstring path = folder.file("wrong.wlt");
    walletfixture::writeWalletFile(wrongSize, std::string(path.begin(), path.end()));
    uint32_t code = 0;
    EXPECT_EQ(openWallet(path, code, 0, 0), nullptr);
    EXPECT_EQ(code, DBW_DATABASE_FORMAT);
    // No file of an old version is made.
    EXPECT_EQ(openWallet(folder.file("new.wlt"), code, 4, 0), nullptr);
    EXPECT_EQ(code, DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "new.wlt"));
}
