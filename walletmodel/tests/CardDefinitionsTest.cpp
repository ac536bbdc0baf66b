/*
 * Checks the card type list that CardDefinitions loads from JSON, from three sides: against the
 * engine's built-in table, against known values of single types, and with a small file written for
 * the purpose. Lookups go by card type and by a field number relative to the first field
 * identifier, and unknown numbers must give empty answers instead of failing. The names of the
 * field types are checked as well.
 */
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/KNFieldType.h"

#include "base/testing/ScratchFolder.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/CardTypeDefinition.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The list stores field numbers relative to this identifier, so FieldId 2 stands for 0x8016 + 2 =
// 0x8018.
constexpr uint32_t kFirstFieldId = 0x8016;

// The application's list and the engine's table come from one data file: every built-in type
// must be listed with the same fields, in the same order, with the same types.
TEST(CardDefinitionsTest, BundleListAgreesWithEngineTable)
{
    const CardDefinitions& definitions = CardDefinitions::sharedDefinitions();
    // The loop below walks the engine's table, so a type found only in the application's list
    // would go unnoticed without this comparison of the counts.
    ASSERT_EQ(definitions.cardTypeList().size(), qsizetype(DBWallet::kBuiltInCardTypeCount));
    for (uint32_t t = 0; t < DBWallet::kBuiltInCardTypeCount; ++t) {
        const DBWallet::CardTypeDefinition& engine = DBWallet::kBuiltInCardTypes[t];
        SCOPED_TRACE(engine.type);
        const QJsonObject definition = definitions.definitionForCardId(engine.type);
        ASSERT_FALSE(definition.isEmpty());
        EXPECT_EQ(definition["CardType"].toString().toStdWString(), DBWallet::getCardTypeName(engine.type));
        const QJsonArray fields = definitions.fieldListForCardId(engine.type);
        // Has to hold before the loop, which uses the engine's field count to index the list's
        // array.
        ASSERT_EQ(fields.size(), qsizetype(engine.fieldCount));
        for (uint32_t f = 0; f < engine.fieldCount; ++f) {
            const QJsonObject field = fields[f].toObject();
            EXPECT_EQ(field["FieldId"].toInt() + kFirstFieldId, engine.fields[f].fieldId) << "field " << f;
            EXPECT_EQ(field["FieldType"].toInt(), int(engine.fields[f].fieldType)) << "field " << f;
            // A field without a Values entry yields an empty array, which matches a choice count
            // of 0.
            EXPECT_EQ(field["Values"].toArray().size(), qsizetype(engine.fields[f].choiceCount)) << "field " << f;
        }
    }
}

TEST(CardDefinitionsTest, BundleListCarriesNamesDisplayAttributesAndTitles)
{
    const CardDefinitions& definitions = CardDefinitions::sharedDefinitions();
    // Credit card: the card number is field 2 (0x8018), shown on the card; details are not.
    EXPECT_EQ(definitions.nameForCardId(0), "Credit Card");
    EXPECT_EQ(definitions.nameForCardId(0, 2), "Card Number");
    EXPECT_EQ(definitions.labelForCardId(0, 2), "Card Number");
    EXPECT_TRUE(definitions.isShowingForCardId(0, 2));
    // 0x22 - 0x16 is 12, the relative number of field 0x8022.
    EXPECT_FALSE(definitions.isShowingForCardId(0, 0x22 - 0x16)); // DETAIL1
    EXPECT_EQ(definitions.fieldDefinitionForCardId(0, 0)["Values"].toArray().first().toString(), "Visa");

    const QJsonObject general = definitions.definitionForCardId(17);
    EXPECT_TRUE(general["CardBorder"].toBool());
    EXPECT_TRUE(general["RoundCorners"].toBool());
    EXPECT_FALSE(general.contains("CardColor"));
    // The fallback of -1 tells a missing entry from 0, which is a valid title field.
    EXPECT_EQ(general["TitleFieldId"].toInt(-1), 0);
    // Health numbers: the card title is the first entry, field 0x801F.
    EXPECT_EQ(definitions.definitionForCardId(7)["TitleFieldId"].toInt(-1), 0);
    // The relative number is 0x1F - 0x16 = 9, although the field stands first in the list. The
    // title entry of 0 above is thus a position in the list, not a FieldId.
    EXPECT_EQ(definitions.fieldListForCardId(7)[0].toObject()["FieldId"].toInt(), 0x801F - 0x16 - 0x8000);
    EXPECT_FALSE(definitions.definitionForCardId(0).contains("TitleFieldId"));
    // Defaulting to true means that false can only come from an entry that is present and switched
    // off.
    EXPECT_FALSE(definitions.definitionForCardId(20)["CardGradient"].toBool(true));

    // Unknown type and field: empty answers.
    EXPECT_TRUE(definitions.definitionForCardId(99).isEmpty());
    EXPECT_TRUE(definitions.nameForCardId(99).isNull());
    EXPECT_TRUE(definitions.fieldDefinitionForCardId(0, 77).isEmpty());
    EXPECT_FALSE(definitions.isShowingForCardId(0, 77));
}

// The file repeats CardID 5 and FieldId 3 on purpose, and its field 4 has neither a label nor a
// ShowOnCard entry.
TEST(CardDefinitionsTest, ReadsGivenFileAndFallsBackFromLabelToName)
{
    ScratchFolder folder;
    const QString path = QString::fromStdWString(folder.file("types.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"Card Types": [
        {"CardID": 5, "CardType": "First", "Field Types": [
            {"FieldId": 3, "FieldName": "Name3", "FieldLabel": "Label3", "ShowOnCard": true},
            {"FieldId": 3, "FieldName": "Second3"},
            {"FieldId": 4, "FieldName": "Name4"}]},
        {"CardID": 5, "CardType": "Second"}]})");
    // Flushes the text to disk before the constructor below reads the file by path.
    file.close();

    const CardDefinitions definitions(path);
    EXPECT_EQ(definitions.nameForCardId(5), "First"); // first match wins
    EXPECT_EQ(definitions.labelForCardId(5, 3), "Label3");
    EXPECT_EQ(definitions.nameForCardId(5, 3), "Name3");
    EXPECT_EQ(definitions.labelForCardId(5, 4), "Name4");
    EXPECT_TRUE(definitions.isShowingForCardId(5, 3));
    EXPECT_FALSE(definitions.isShowingForCardId(5, 4));

    // A file that does not exist leaves a usable object with an empty list, so lookups need no
    // check beforehand.
    const CardDefinitions missing(QString::fromStdWString(folder.file("none.json")));
    EXPECT_TRUE(missing.cardTypeList().isEmpty());
    EXPECT_TRUE(missing.nameForCardId(5).isNull());
}

TEST(CardDefinitionsTest, FieldTypeNames)
{
    // Twelve names cover the types 0 to 11. The cases below include -1 and 12, the nearest numbers
    // outside that range on either side, and both fall back to "Text".
    ASSERT_EQ(CardDefinitions::fieldTypeNameList().size(), 12);
    const struct {
        int64_t type;
        const char* name;
    } cases[] = {{0, "Text"}, {7, "Fillgate Web Link"}, {11, "Date"}, {-1, "Text"}, {12, "Text"}};
    for (const auto& c : cases)
        EXPECT_EQ(CardDefinitions::fieldTypeName(c.type), c.name) << c.type;
    EXPECT_EQ(KNFieldType(8).typeName(), "Fillgate Username");
    EXPECT_EQ(KNFieldType(8).type(), 8u);
}

} // namespace
