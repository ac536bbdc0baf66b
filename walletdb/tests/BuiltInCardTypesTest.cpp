/*
 * Holds the built-in card-type table against values written out by hand, and checks the lookups
 * that work on it. Some tests read kBuiltInCardTypes directly, others go through the find and get
 * functions. An unknown type number is answered with type 17, and an unknown field id with the
 * text type or a null definition, depending on the function.
 */
#include "walletdb/BuiltInCardTypes.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace DBWallet;

// Row i of the table must hold type i, so the position and the type number can stand for each
// other. The expectations repeat the table on purpose: a change to either side alone fails here.
TEST(BuiltInCardTypes, TheTableHoldsThe32TypesWithTheirIconsAndFieldCounts)
{
    // Type number, default icon and number of fields of each built-in card type.
    const struct {
        uint32_t type;
        // Icons cannot be worked out from the type. Up to type 20 the icon is the type plus 3, but
        // type 21 has 32, types 27 and 28 share 36, and types 30 and 31 share 40.
        int16_t icon;
        uint32_t fields;
        const wchar_t* name;
    } expected[] = {
        {0, 3, 22, L"IDS_CT_CREDITCARD"},
        {1, 4, 23, L"IDS_CT_BANKACCOUNT"},
        {2, 5, 1, L"IDS_CT_FREEFORM"},
        {3, 6, 18, L"IDS_CT_CONTACT"},
        {4, 7, 18, L"IDS_CT_PASSWORD"},
        {5, 8, 23, L"IDS_CT_PASSPORTINFO"},
        {6, 9, 26, L"IDS_CT_CARINFO"},
        {7, 10, 20, L"IDS_CT_HEALTHNUMBERS"},
        {8, 11, 17, L"IDS_CT_SOCIALSECURITYNUMBER"},
        {9, 12, 19, L"IDS_CT_DRIVERSLICENSE"},
        {10, 13, 18, L"IDS_CT_LIBRARYCARD"},
        {11, 14, 20, L"IDS_CT_MEMBERSHIPINFO"},
        {12, 15, 19, L"IDS_CT_CALLINGCARD"},
        {13, 16, 21, L"IDS_CT_VOTERCARD"},
        {14, 17, 20, L"IDS_CT_INSURANCEPOLICY"},
        {15, 18, 22, L"IDS_CT_VOICEMAILINFO"},
        {16, 19, 21, L"IDS_CT_CLOTHESSIZES"},
        {17, 20, 32, L"IDS_CT_GENERALPURPOSE"},
        {18, 21, 1, L"IDS_CT_NOTECARD"},
        {19, 22, 21, L"IDS_CT_SERIALNUMBER"},
        {20, 23, 1, L"IDS_CT_PICTURECARD"},
        {21, 32, 14, L"IDS_CT_COMBINATIONLOCK"},
        {22, 33, 26, L"IDS_CT_SOFTWARESERIALNUMBER"},
        {23, 31, 16, L"IDS_CT_WEBSITE"},
        {24, 38, 29, L"IDS_CT_PRESCRIPTION"},
        {25, 39, 18, L"IDS_CT_IDCARD"},
        {26, 29, 19, L"IDS_CT_EMERGENCYNUMBERS"},
        {27, 36, 33, L"IDS_CT_LENSPRESCRIPTION"},
        {28, 36, 31, L"IDS_CT_CONTACTLENS"},
        {29, 41, 23, L"IDS_CT_CELLULAR"},
        {30, 40, 18, L"IDS_CT_EMAIL"},
        {31, 40, 23, L"IDS_CT_ISP"},
    };
    // An assertion, so that a shorter table ends the test before the loop reads past its end.
    ASSERT_EQ(kBuiltInCardTypeCount, 32u);
    for (uint32_t i = 0; i < 32; ++i) {
        const CardTypeDefinition& entry = kBuiltInCardTypes[i];
        EXPECT_EQ(entry.type, expected[i].type);
        EXPECT_EQ(entry.defaultIcon, expected[i].icon) << i;
        EXPECT_EQ(entry.fieldCount, expected[i].fields) << i;
        EXPECT_STREQ(entry.nameKey, expected[i].name);
        EXPECT_EQ(getDefaultIconForCardType(i), expected[i].icon);

        // Fresh for each type: an id may occur in several types but only once within one.
        std::set<uint32_t> ids;
        for (uint32_t f = 0; f < entry.fieldCount; ++f) {
            // 0x8016 is the lowest field id a built-in type may use.
            EXPECT_GE(entry.fields[f].fieldId, 0x8016u) << i;
            EXPECT_LE(entry.fields[f].fieldType, uint32_t(FieldTypeDate)) << i;
            // rfind with position 0 can match only at the start, so this is a test for the prefix.
            EXPECT_EQ(std::wstring(entry.fields[f].labelKey).rfind(L"IDS_FIELDLABEL_", 0), 0u);
            EXPECT_TRUE(ids.insert(entry.fields[f].fieldId).second) << "field listed twice in type " << i;
        }
    }
}

TEST(BuiltInCardTypes, FieldsKeepTheTableOrderAndTheirChoices)
{
    // The first two fields have the ids 0x8017 and 0x8016: the order is that of the table, not
    // that of the ids.
    const CardTypeDefinition& credit = findCardTypeDefinition(0);
    EXPECT_EQ(credit.fields[0].fieldId, 0x8017u);
    EXPECT_STREQ(credit.fields[0].labelKey, L"IDS_FIELDLABEL_CARDPROVIDER");
    EXPECT_EQ(credit.fields[1].fieldId, 0x8016u);
    // The count is asserted before element 9 is read, the last of the ten.
    ASSERT_EQ(credit.fields[1].choiceCount, 10u);
    EXPECT_STREQ(credit.fields[1].choiceKeys[0], L"IDS_CREDITCARDTYPE_VISA");
    EXPECT_STREQ(credit.fields[1].choiceKeys[9], L"IDS_CREDITCARDTYPE_MAESTRO");
    EXPECT_EQ(credit.fields[0].choiceKeys, nullptr);
    // The free detail fields close the list on consecutive ids.
    EXPECT_EQ(credit.fields[12].fieldId, 0x8022u);
    EXPECT_STREQ(credit.fields[12].labelKey, L"IDS_FIELDLABEL_DETAIL1");
    // Ten detail fields in a row: index 12 + 9 = 21 is the last of the type's 22 fields, and
    // 0x8022 + 9 = 0x802B.
    EXPECT_EQ(credit.fields[21].fieldId, 0x802Bu);
    EXPECT_STREQ(credit.fields[21].labelKey, L"IDS_FIELDLABEL_DETAIL10");

    // Checking the count together with the last key catches a list that was cut, extended or
    // reordered at its end.
    const struct {
        uint32_t type, fieldId, choices;
        const wchar_t* last;
    } choiceFields[] = {
        {1, 0x8017, 7, L"IDS_BANKACCOUNTTYPE_IRA"},
        {6, 0x801C, 5, L"IDS_CYLINDERTYPE_12"},
        {14, 0x8018, 6, L"IDS_INSURANCETYPE_LIABILITY"},
        {22, 0x801A, 4, L"IDS_SWSN_CODE"},
    };
    for (const auto& c : choiceFields) {
        const FieldDefinition* field = findFieldDefinition(c.type, c.fieldId);
        // findFieldDefinition answers null for an id the type lacks, so the pointer is checked
        // before use.
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->choiceCount, c.choices);
        EXPECT_STREQ(field->choiceKeys[c.choices - 1], c.last);
    }
}

// 0x18016 is cut to 0x8016 and finds the logo field. 0x9016 differs within the low 16 bits, finds
// nothing and answers as text.
TEST(BuiltInCardTypes, FieldTypesAreFoundByTheLow16BitsOfTheId)
{
    const struct {
        uint32_t type, fieldId, fieldType;
    } cases[] = {
        {0, 0x8016, FieldTypeLogo},  {0, 0x8017, FieldTypeText},
        {0, 0x18016, FieldTypeLogo}, // only the low 16 bits count
        {0, 0x9016, FieldTypeText},  // no such definition
        {0, 0x8019, FieldTypeDate},  {23, 0x8018, FieldTypeFillgatePassword},
        {99, 0x8035, FieldTypeText}, // unknown type: General Purpose, DETAIL25
        {99, 0x8036, FieldTypeText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFieldTypeForCardType(c.type, c.fieldId), c.fieldType) << c.type;
    // getFieldTypeForCardType answers text both for a text field and for a missing one. Only the
    // null from findFieldDefinition tells the two apart.
    EXPECT_EQ(findFieldDefinition(0, 0x9016), nullptr);
    EXPECT_NE(findFieldDefinition(99, 0x8035), nullptr);
    // One id past the last field of the General Purpose type, so the fallback type does not help
    // either.
    EXPECT_EQ(findFieldDefinition(99, 0x8036), nullptr);
}

TEST(BuiltInCardTypes, AnUnknownTypeAnswersGeneralPurpose)
{
    // Names are loaded once per process: whichever string table a test installed first serves.
    TestPlatform::texts()[L"IDS_CT_GENERALPURPOSE"] = L"General Purpose";
    // Because another test's strings may already be loaded, the names are compared only with each
    // other and with the empty string, never with the texts set here.
    TestPlatform::texts()[L"IDS_CT_CREDITCARD"] = L"Credit Card";
    EXPECT_EQ(getDefaultIconForCardType(99), 20);
    EXPECT_EQ(findCardTypeDefinition(99).fieldCount, 32u);
    // Comparing addresses shows that the fallback is the table's own entry for type 17, not a
    // copy.
    EXPECT_EQ(&findCardTypeDefinition(99), &findCardTypeDefinition(17));
    EXPECT_EQ(getCardTypeName(99), getCardTypeName(17));
    EXPECT_STRNE(getCardTypeName(99), L"");
    EXPECT_STRNE(getCardTypeName(0), getCardTypeName(17));
    EXPECT_EQ(getDefaultIconForCardType(27), getDefaultIconForCardType(28));
    EXPECT_EQ(getDefaultIconForCardType(30), getDefaultIconForCardType(31));
}
