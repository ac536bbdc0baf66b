/*
 * Checks how the category tables of versions 1 to 6 turn stored categories into Category objects.
 * Versions 1 to 4 hold flat records, versions 5 and 6 a document with children; in both cases a
 * category gets a new id and its old number moves to the id companion. The tests attach a table to
 * the settings of a fixture file, load it and walk its root list. They also check that a wrong
 * record size is refused and that changes stay in memory.
 */
#include "walletdb/versions/CategoryData1.h"
#include "walletdb/versions/CategoryData4.h"
#include "walletdb/versions/CategoryData5.h"
#include "walletdb/versions/tests/OldWalletTables.h"

#include <memory>
#include <set>
#include <vector>

using namespace DBWallet;
using walletfixture::FixtureCategory;
using walletfixture::WalletDescription;

namespace {

// Versions 1 to 3 share one class, version 4 has its own and the rest use CategoryData5. The
// caller sees them through their common base.
std::unique_ptr<CategoryData7> tableFor(OpenedOldWallet& wallet)
{
    const uint32_t version = wallet.settings.get16(SettingsRecord::VERSION);
    if (version <= 3)
        return std::make_unique<CategoryData1>(wallet.database, wallet.file);
    if (version == 4)
        return std::make_unique<CategoryData4>(wallet.database, wallet.file);
    return std::make_unique<CategoryData5>(wallet.database, wallet.file);
}

// Call this after a successful load: rootList() is dereferenced unchecked, and it is null when
// loading was refused.
std::vector<Category*> topLevel(CategoryData7& table)
{
    std::vector<Category*> all;
    for (Category* category : *table.rootList())
        all.push_back(category);
    return all;
}

} // namespace

TEST(OldCategoryTables, RecordsOfVersions1To4AreTopLevelCategoriesInRecordOrder)
{
    // The cases cover a negative icon, gaps in the old indexes, and long texts of 32 and 64
    // characters that must come back uncut. Fields left out are compared with the fixture's
    // defaults.
    const struct {
        uint16_t version;
        std::vector<FixtureCategory> records;
    } files[] = {
        {1,
         {{.name = u"Cards", .oldIndex = 3, .defaultCardType = 4, .icon = 12, .flag = true},
          {.name = u"Web", .oldIndex = 7, .defaultCardType = 9, .icon = -1}}},
        {2, {{.name = std::u16string(32, u'N'), .oldIndex = 1}}},
        {4,
         {{.name = u"Bank", .oldIndex = 1, .defaultCardType = 6, .icon = 3, .flag = true, .templateName = u"Savings"},
          {.name = u"Web", .oldIndex = 2, .defaultCardType = 9, .icon = 4},
          {.name = u"Misc", .oldIndex = 9, .templateName = std::u16string(64, u't')}}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.version);
        WalletDescription description(f.version);
        description.categories = f.records;
        OpenedOldWallet wallet(description);
        auto table = tableFor(wallet);
        ASSERT_EQ(table->attach(wallet.settings), 0u);
        uint32_t count = 0;
        // Counting loads the table on demand; load() has not been called yet.
        ASSERT_EQ(table->countTopLevel(count), 0u);
        // Has to stop the test on a mismatch, because the loop below indexes the loaded categories
        // by record number.
        ASSERT_EQ(count, f.records.size());

        std::set<uint64_t> ids;
        const std::vector<Category*> categories = topLevel(*table);
        for (size_t i = 0; i < f.records.size(); ++i) {
            const FixtureCategory& record = f.records[i];
            const Category& category = *categories[i];
            // The stored index survives only as the companion. The id is newly assigned and must
            // not be the all-ones value.
            EXPECT_EQ(category.getIdCompanion(), record.oldIndex);
            EXPECT_NE(category.getId(), ~uint64_t(0));
            ids.insert(category.getId());
            EXPECT_EQ(category.getName(), std::wstring(record.name.begin(), record.name.end()));
            EXPECT_EQ(category.getDefaultCardType(), record.defaultCardType);
            EXPECT_EQ(category.getIconNumber(), record.icon);
            EXPECT_EQ(category.getFlag(), record.flag);
            EXPECT_EQ(category.getDefaultTemplateName(),
                      std::wstring(record.templateName.begin(), record.templateName.end()));
            EXPECT_EQ(category.getChildList().count(), 0u);
        }
        EXPECT_EQ(ids.size(), f.records.size()) << "every category gets its own new id";

        // A second load reads nothing: the same ids.
        ASSERT_EQ(table->load(), 0u);
        EXPECT_EQ(topLevel(*table)[0]->getId(), categories[0]->getId());
    }
}

TEST(OldCategoryTables, ARecordSizeOtherThanTheVersionsIsRefused)
{
    // The settings word at offset 4 names the record size.
    WalletDescription v2(2);
    // Each table is given the size that belongs to the other: version 2 uses 80 bytes, version 4
    // uses 208. Attaching already fails, before a record is read.
    v2.categoryMarker = 208;
    OpenedOldWallet wallet2(v2);
    CategoryData1 table2(wallet2.database, wallet2.file);
    EXPECT_EQ(table2.attach(wallet2.settings), DBW_DATABASE_FORMAT);

    WalletDescription v4(4);
    v4.categoryMarker = 80;
    OpenedOldWallet wallet4(v4);
    CategoryData4 table4(wallet4.database, wallet4.file);
    EXPECT_EQ(table4.attach(wallet4.settings), DBW_DATABASE_FORMAT);

    // The settings say 80 but the section holds 208-byte records: refused, not misread.
    v4.categories = {
        {.name = u"Bank", .oldIndex = 1, .defaultCardType = 6, .icon = 3, .flag = true, .templateName = u"Savings"}};
    OpenedOldWallet mixed(v4);
    // A version 1 table on a version 4 file: the altered marker of 80 suits this class, so attach
    // accepts it and only load can notice the real record size.
    CategoryData1 table(mixed.database, mixed.file);
    ASSERT_EQ(table.attach(mixed.settings), 0u);
    EXPECT_EQ(table.load(), DBW_DATABASE_FORMAT);
    // No half-read tree is left behind after the refusal.
    EXPECT_EQ(table.rootList(), nullptr);
}

TEST(OldCategoryTables, DocumentsOfVersions5And6KeepTheOldIdAsIndex)
{
    for (uint16_t version : {5, 6}) {
        SCOPED_TRACE(version);
        WalletDescription description(version);
        // The ids are chosen around the 16-bit companion: 0x10007 does not fit and keeps its low
        // word, 7, while 0xFFFF just fits and must not turn negative.
        description.categories = {
            {.name = u"Parent",
             .id = 5,
             .defaultCardType = 17,
             .children = {{.name = u"Child", .id = 0x10007, .defaultCardType = 2, .icon = 3, .templateName = u"Tmpl"}}},
            {.name = u"Other", .id = 0xFFFF},
        };
        OpenedOldWallet wallet(description);
        CategoryData5 table(wallet.database, wallet.file);
        ASSERT_EQ(table.attach(wallet.settings), 0u);
        ASSERT_EQ(table.load(), 0u);

        const std::vector<Category*> categories = topLevel(table);
        ASSERT_EQ(categories.size(), 2u);
        const Category& parent = *categories[0];
        ASSERT_EQ(parent.getChildList().count(), 1u);
        const Category& child = *parent.getChildList().head()->value;
        EXPECT_EQ(parent.getName(), L"Parent");
        EXPECT_EQ(parent.getIdCompanion(), 5);
        EXPECT_EQ(child.getName(), L"Child");
        EXPECT_EQ(child.getIdCompanion(), 7);
        EXPECT_EQ(child.getDefaultTemplateName(), L"Tmpl");
        EXPECT_EQ(categories[1]->getIdCompanion(), 0xFFFF);
        // Three distinct new ids, with neither 5 nor 0x10007 among them: a stored id is not reused
        // as the new one.
        const std::set<uint64_t> ids{parent.getId(), child.getId(), categories[1]->getId()};
        EXPECT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids.count(5), 0u);
        EXPECT_EQ(ids.count(0x10007), 0u);

        ASSERT_EQ(table.load(), 0u);
        EXPECT_EQ(topLevel(table)[0]->getId(), parent.getId()) << "loaded once";
        Category* found = nullptr;
        EXPECT_EQ(table.findById(child.getId(), found), 0u);
        // The lookup gives the object in the tree, not a copy of it, also for a child.
        EXPECT_EQ(found, &child);
    }
}

TEST(OldCategoryTables, OldTablesAreNeverWritten)
{
    for (uint16_t version : {2, 4, 6}) {
        SCOPED_TRACE(version);
        WalletDescription description(version);
        description.categories = {{.name = u"Only", .oldIndex = 1, .id = 1}};
        OpenedOldWallet wallet(description);
        const std::vector<uint8_t> before = wallet.bytes();
        auto table = tableFor(wallet);
        SettingsRecord settings = wallet.settings;
        // Creation is refused even before the table is attached.
        EXPECT_EQ(table->create(settings), DBW_FUNCTION_NOT_SUPPORTED);
        ASSERT_EQ(table->attach(wallet.settings), 0u);
        ASSERT_EQ(table->load(), 0u);
        // Renaming changes the loaded tree and reports success; the refusal comes from save(), and
        // the file stays as it was.
        EXPECT_EQ(table->rename(topLevel(*table)[0]->getId(), L"Renamed"), 0u) << "in memory only";
        EXPECT_EQ(table->save(), DBW_FUNCTION_NOT_SUPPORTED);
        EXPECT_EQ(wallet.bytes(), before);
    }
}
