/*
 * Checks how the templates file is made, filled and read, and how the template list built on it
 * finds entries and copes when the file cannot be used. Each test points a TemplateFile at a path
 * in its own temporary folder before first use, since the first count or open creates and fills
 * the file. Some tests use the built-in card types, others pass a short list of their own. Results
 * are read through the TemplateFile, through a CardTemplateList, or by opening the file as a plain
 * wallet.
 */
#include "AppTestSupport.h"

#include "app/CardTemplateList.h"
#include "app/TemplateFile.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Builds an entry without a CardColor, so a test that wants a card colour has to insert it.
QJsonObject cardType(int id, const QString& name)
{
    return QJsonObject{{"CardID", id}, {"CardType", name}, {"TextColor", 0}};
}

// The expected count is worked out from the definitions themselves, so it stays right when card
// types are added or removed.
int builtInTypesExcept(std::initializer_list<int> leftOut)
{
    int count = 0;
    for (const QJsonValue& entry : CardDefinitions::sharedDefinitions().cardTypeList())
        if (std::find(leftOut.begin(), leftOut.end(), entry.toObject().value("CardID").toInt()) == leftOut.end())
            ++count;
    return count;
}

QStringList namesOf(TemplateFile& templates)
{
    QStringList names;
    for (uint32_t index = 0; index < templates.templateCount(); ++index)
        names << templates.templateNameAtIndex(index);
    return names;
}

// The card colours of the template cards of a templates file, by template name.
QMap<QString, int64_t> cardColours(const QString& path)
{
    QMap<QString, int64_t> colours;
    WalletDatabaseFile wallet;
    // A file that cannot be read gives an empty map; value() then answers 0, which matches neither
    // colour the caller expects.
    if (!wallet.open(path, QString()) || !wallet.loadCategories())
        return colours;
    for (const auto& category : wallet.categories())
        for (const auto& child : *category->children())
            colours.insert(child->name(), wallet.getCardColorScalarForCard(child->objectid()));
    wallet.close();
    return colours;
}

class TemplateFileTest : public ::testing::Test {
protected:
    void SetUp() override { resetApplicationState(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TemplateFileTest, TheFirstCountMakesTheFileWithOneTemplatePerTypeSortedByName)
{
    // None of the parent folders exist, so the count has to make them along with the file.
    const QString path = dir.filePath("not/yet/there/template.wlt");
    TemplateFile templates;
    templates.overrideTemplatePath(path);
    // Card type 2 gets no template, so the count is one less than the number of built-in types if
    // that type is listed once.
    EXPECT_EQ(templates.templateCount(), uint32_t(builtInTypesExcept({2})));
    EXPECT_TRUE(QFile::exists(path));
    const QStringList names = namesOf(templates);
    QStringList sorted = names;
    // QString compares by character code here, so the templates must be in that order too, with
    // capitals before small letters.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_FALSE(names.contains(CardDefinitions::sharedDefinitions().nameForCardId(2)));
    // Closed before a second object opens the same path, so that the second one reads what was
    // really written to the file.
    templates.close();

    TemplateFile again;
    again.overrideTemplatePath(path);
    EXPECT_EQ(again.templateCount(), uint32_t(names.size())) << "the file was filled a second time";
}

TEST_F(TemplateFileTest, TheSiblingsUnusedTypesCanBeLeftOut)
{
    TemplateFile templates;
    templates.overrideTemplatePath(dir.filePath("template.wlt"));
    // Has to be set before the first count, which fills the file; types 17 and 20 are then left
    // out in addition to 2.
    templates.setRemoveCardTypesNotUsedByKestrinPico(true);
    EXPECT_EQ(templates.templateCount(), uint32_t(builtInTypesExcept({2, 17, 20})));
    const QStringList names = namesOf(templates);
    for (int type : {17, 20})
        EXPECT_FALSE(names.contains(CardDefinitions::sharedDefinitions().nameForCardId(type)));
}

TEST_F(TemplateFileTest, AFillThatFailsHalfWayLeavesNoFileAndTheNextUseStartsAgain)
{
    const QString path = dir.filePath("template.wlt");
    // The first entry can be stored, the second has a name of 200000 characters that makes the
    // fill fail, and the third is not reached. The failure thus comes when the file already has
    // content.
    QJsonArray failing{cardType(5, "Fine"), cardType(6, QString(200000, 'x')), cardType(7, "Never")};
    TemplateFile broken(failing);
    broken.overrideTemplatePath(path);
    WalletError error;
    EXPECT_FALSE(broken.openTemplatesFile(&error));
    EXPECT_NE(error.code(), 0);
    EXPECT_FALSE(QFile::exists(path)) << "a half-filled templates file stays for good";
    // After the failure the readers still answer, with no templates, a null name and no icon.
    EXPECT_EQ(broken.templateCount(), 0u);
    EXPECT_TRUE(broken.templateNameAtIndex(0).isNull());
    EXPECT_FALSE(broken.templateIconAtIndex(0));

    // Uses the same path, so anything left by the failed fill would show up. Sorting puts "Also
    // Fine" first, which is why index 0 has type 7 although it was given second.
    TemplateFile working(QJsonArray{cardType(5, "Fine"), cardType(7, "Also Fine")});
    working.overrideTemplatePath(path);
    EXPECT_EQ(namesOf(working), QStringList({"Also Fine", "Fine"}));
    EXPECT_EQ(working.templateCardTypeAtIndex(0), 7u);
}

TEST_F(TemplateFileTest, ATemplateWithoutACardColourHasNone)
{
    const QString path = dir.filePath("template.wlt");
    QJsonObject coloured = cardType(5, "Coloured");
    coloured.insert("CardColor", 0x123456);
    TemplateFile templates(QJsonArray{cardType(6, "Plain"), coloured});
    templates.overrideTemplatePath(path);
    ASSERT_EQ(templates.templateCount(), 2u);
    templates.close();
    const QMap<QString, int64_t> colours = cardColours(path);
    // The value is held in 64 bits and must be 4294967295; a result widened from a signed 32-bit
    // number would be -1 and fail.
    EXPECT_EQ(colours.value("Plain"), 0xFFFFFFFF);
    EXPECT_EQ(colours.value("Coloured"), 0x123456);
}

TEST_F(TemplateFileTest, AnUnusableTemplatesFileGivesOneErrorAndTheBuiltInTypes)
{
    // A plain file stands where the path needs a folder, so the templates file cannot be created.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TemplateFile templates;
    templates.overrideTemplatePath(dir.filePath("file/template.wlt"));
    int errors = 0;
    CardTemplateList list(templates, [&errors](const ErrorObject&) { ++errors; });
    const QList<CardTemplate>& built = list.templateList();
    // The second request must use the list already built and not report the error again.
    list.templateList();
    EXPECT_EQ(errors, 1);
    const QJsonArray types = CardDefinitions::sharedDefinitions().cardTypeList();
    ASSERT_EQ(built.size(), types.size());
    for (qsizetype index = 0; index < built.size(); ++index) {
        // The fallback entries carry a type but no template name, and keep the order of the
        // definitions.
        EXPECT_FALSE(built[index].hasTemplateName());
        EXPECT_EQ(built[index].cardType(), uint32_t(types[index].toObject().value("CardID").toInt()));
    }
}

TEST_F(TemplateFileTest, ACategoryFindsItsDefaultTemplateByIdentityThenByTypeName)
{
    const QString path = dir.filePath("template.wlt");
    const QString typeName = CardDefinitions::sharedDefinitions().nameForCardId(5);
    TemplateFile templates(QJsonArray{cardType(6, "Alpha"), cardType(5, typeName), cardType(7, "Zzz")});
    templates.overrideTemplatePath(path);
    CardTemplateList list(templates, {});
    ASSERT_EQ(list.templateList().size(), 3);
    const int typeRow = int(std::find_if(list.templateList().begin(), list.templateList().end(),
                                         [&](const CardTemplate& entry) { return entry.templateName() == typeName; }) -
                            list.templateList().begin());
    // Row 0 is also the answer for a template that is not found, so a match there would prove
    // nothing.
    ASSERT_GT(typeRow, 0);
    EXPECT_EQ(list.findIndexOfTemplate(list.templateList().at(2)), 2);
    EXPECT_EQ(list.findIndexOfTemplate(CardTemplate(QStringLiteral("Gone"))), 0);
    // This template has only a type and no name; it is found through the template named like card
    // type 5.
    EXPECT_EQ(list.findIndexOfTemplate(CardTemplate(5)), typeRow) << "the same card type name";

    const QString walletPath = dir.filePath("w.wlt");
    ASSERT_TRUE(makeWallet(walletPath, ""));
    WalletDatabaseFile wallet;
    // Set before opening, so that the wallet looks up default templates in the same file as the
    // list.
    wallet.setTemplatePathOverride(path);
    ASSERT_TRUE(wallet.open(walletPath, QString()) && wallet.loadCategories());
    std::shared_ptr<CategoryObject> category;
    ASSERT_TRUE(wallet.addNewCategoryWithName("Cards", ~uint64_t(0), nullptr, &category));
    list.setDefaultTemplateIndex(*category, 2);
    EXPECT_EQ(category->defaultTemplate()->templateName(), "Zzz");
    EXPECT_EQ(list.defaultTemplateIndex(*category), 2);
    wallet.close();
}
