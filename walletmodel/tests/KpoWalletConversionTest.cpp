/*
 * Checks the conversion that makes card names in the category "All" unique, gives top-level
 * categories icon 1 and gives shortcuts the name of their card. Each test builds a wallet through
 * EngineWallet, lets that engine close, converts the file by its path and opens it with a second
 * engine to read the result. The ids noted while building are what links the two halves, because
 * names are the thing that changes. Both entry points are used: the plain function, which returns
 * a result code, and the wrapper, which fills a WalletError.
 */
#include "ModelTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/ConvertKpoWallet.h"
#include "walletmodel/kPoWalletWrapper.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DBWallet::DDCardRec;

// The engine's addCategory takes no icon, so the icon goes in as a second step: the stored
// category is copied, the copy is changed, and updateCategory and a commit put it in the file. The
// default parentId of 0 makes a top-level category.
uint64_t addCategoryWithIcon(EngineWallet& engine, const wchar_t* name, int16_t icon, uint64_t parentId = 0)
{
    const uint64_t id = engine.addCategory(name, parentId);
    DBWallet::Category* stored = nullptr;
    EXPECT_EQ(engine.wallet.getCategory(id, stored), 0u);
    DBWallet::Category changed;
    changed.assignValues(*stored);
    changed.setIconNumber(icon);
    EXPECT_EQ(engine.wallet.updateCategory(id, changed), 0u);
    EXPECT_EQ(engine.wallet.commit(), 0u);
    return id;
}

// The buffer starts zeroed, so a record without a name gives an empty string. Its 300 characters
// leave room for the longest names used here, 255 characters and the terminator.
QString cardName(EngineWallet& engine, uint64_t cardId)
{
    DDCardRec card;
    engine.readCard(cardId, card);
    wchar_t name[300] = {};
    card.GetCharField(DDCardRec::NAME, name, 300);
    return QString::fromWCharArray(name);
}

// A category that is not found gives -1, which matches none of the expected icons.
int16_t categoryIcon(EngineWallet& engine, uint64_t categoryId)
{
    DBWallet::Category* category = nullptr;
    EXPECT_EQ(engine.wallet.getCategory(categoryId, category), 0u);
    return category ? category->getIconNumber() : -1;
}

TEST(KpoWalletConversion, CardsOfAllGetUniqueNamesInListingOrder)
{
    const std::wstring longName(255, L'n');
    // The suffix " (2)" takes four characters, so the name is cut to 251 before it is added: 251 +
    // 4 = 255, the length of the original.
    const std::wstring longNameTwo = std::wstring(251, L'n') + L" (2)";
    // Numbers count up from 2 and skip names that another card holds, even one listed later. With
    // "Visa", "Visa", "Visa (2)" the second card cannot become "Visa (2)", so it becomes "Visa
    // (3)" and the third keeps its name.
    const struct {
        const char* names;
        std::vector<std::wstring> before, after;
    } cases[] = {
        {"three of a name", {L"Visa", L"Visa", L"Visa"}, {L"Visa", L"Visa (2)", L"Visa (3)"}},
        {"names that differ in case only", {L"Bank", L"bank", L"BANK"}, {L"Bank", L"bank (2)", L"BANK (3)"}},
        {"a numbered name already taken later", {L"Visa", L"Visa", L"Visa (2)"}, {L"Visa", L"Visa (3)", L"Visa (2)"}},
        {"unique names", {L"Visa", L"Bank"}, {L"Visa", L"Bank"}},
        {"names as long as they can be", {longName, longName}, {longName, longNameTwo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        WalletFolder folder;
        const QString path = folder.file("phone.wlt");
        std::vector<uint64_t> ids;
        {
            // This scope ends before the conversion starts, so the engine has closed the file by
            // then.
            EngineWallet engine(path);
            const uint64_t all = engine.addCategory(L"All");
            for (const std::wstring& name : c.before)
                ids.push_back(engine.addCard(name.c_str(), all, 17));
        }
        ASSERT_EQ(convertKpoWallet(wideCString(path).c_str()), 0u);
        EngineWallet engine(path);
        // The ids stand in the order the cards were added, so ids[i] belongs to before[i] and
        // after[i].
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(cardName(engine, ids[i]), QString::fromStdWString(c.after[i])) << "card " << i;
    }
}

TEST(KpoWalletConversion, IconsOfTopLevelCategoriesAndNamesOfShortcuts)
{
    WalletFolder folder;
    const QString path = folder.file("phone.wlt");
    uint64_t all = 0, other = 0, nested = 0, third = 0, bank = 0, otherVisa = 0, toThird = 0, toBank = 0, inAll = 0;
    {
        EngineWallet engine(path);
        all = addCategoryWithIcon(engine, L"All", 5);
        other = addCategoryWithIcon(engine, L"Other", 9);
        nested = addCategoryWithIcon(engine, L"Nested", 7, other);
        // Three cards named "Visa" make the last one "Visa (3)", a name that the shortcuts to it
        // can only have taken from the converted card.
        engine.addCard(L"Visa", all, 0);
        engine.addCard(L"Visa", all, 0);
        third = engine.addCard(L"Visa", all, 0);
        bank = engine.addCard(L"Bank", all, 17);
        otherVisa = engine.addCard(L"Visa", other, 0);
        toThird = engine.addShortcut(L"Old name", other, third);
        toBank = engine.addShortcut(L"Something", nested, bank);
        // A shortcut in "All" is no card of it: it takes its card's name and is not renamed for it.
        inAll = engine.addShortcut(L"Visa", all, third);
    }
    WalletError error(0);
    ASSERT_TRUE(kPoWalletWrapper::kPoWalletConvert(path, &error)) << error.localizedDescription().toStdString();

    EngineWallet engine(path);
    EXPECT_EQ(categoryIcon(engine, all), 1);
    EXPECT_EQ(categoryIcon(engine, other), 1);
    EXPECT_EQ(categoryIcon(engine, nested), 7) << "only the top level";
    EXPECT_EQ(cardName(engine, third), "Visa (3)");
    EXPECT_EQ(cardName(engine, toThird), "Visa (3)");
    EXPECT_EQ(cardName(engine, inAll), "Visa (3)");
    EXPECT_EQ(cardName(engine, toBank), "Bank") << "a shortcut takes its card's name when that stays too";
    EXPECT_EQ(cardName(engine, otherVisa), "Visa") << "cards of other categories are not touched";
    DDCardRec shortcut;
    engine.readCard(toThird, shortcut);
    // Only the name of the shortcut changes: it still points to the same card and stays in
    // "Other".
    EXPECT_EQ(shortcut.GetShortcutSourceId(), third);
    EXPECT_EQ(shortcut.LongLongFieldValue(DDCardRec::PARENT_ID), other);
}

TEST(KpoWalletConversion, WithoutAllOnlyIconsChange)
{
    WalletFolder folder;
    const QString path = folder.file("phone.wlt");
    uint64_t cards = 0, first = 0, second = 0;
    {
        EngineWallet engine(path);
        // The name is "all" in lower case, which the conversion does not take for "All". The two
        // equal card names therefore stay, while the icon still changes from 4 to 1.
        cards = addCategoryWithIcon(engine, L"all", 4);
        first = engine.addCard(L"Visa", cards, 0);
        second = engine.addCard(L"Visa", cards, 0);
    }
    ASSERT_EQ(convertKpoWallet(wideCString(path).c_str()), 0u);
    EngineWallet engine(path);
    EXPECT_EQ(categoryIcon(engine, cards), 1);
    EXPECT_EQ(cardName(engine, first), "Visa");
    EXPECT_EQ(cardName(engine, second), "Visa") << "the category is found by its exact name only";
}

TEST(KpoWalletConversion, AFileThatIsNotThereIsNotMade)
{
    WalletFolder folder;
    const QString path = folder.file("missing.wlt");
    WalletError error(0);
    EXPECT_FALSE(kPoWalletWrapper::kPoWalletConvert(path, &error));
    // The code has to come from the engine's check for the file. A conversion that opened the path
    // the way EngineWallet does would create a new wallet there.
    EXPECT_EQ(error.code(), DBWallet::DBA_ERR_FILE_DOES_NOT_EXIST);
    EXPECT_EQ(error.domain(), WalletError::errorDomain);
    EXPECT_FALSE(QFile::exists(path));

    // A file that is no wallet is refused by the engine and left as it was.
    const QString notWallet = folder.file("notes.wlt");
    {
        // The block closes the file, so all 1024 bytes are on disk before the conversion opens it.
        QFile file(notWallet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'x'));
    }
    EXPECT_NE(convertKpoWallet(wideCString(notWallet).c_str()), 0u);
    QFile file(notWallet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(1024, 'x'));
}

} // namespace
