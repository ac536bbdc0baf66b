/*
 * Checks that error codes and built-in card types lead to real texts in the program's own string
 * tables. The fixture switches the test platform to those tables for the length of each test; the
 * tests then walk the codes and the card type table and look for texts that are empty or merely
 * repeat their key.
 */
#include "TestPlatform.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/ErrorTextTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DBWallet;

namespace {

// The switch acts on the one platform of the process, so TearDown must undo it or later tests
// would not see the texts they set themselves.
class ShippedTexts : public ::testing::Test {
protected:
    void SetUp() override { TestPlatform::useShippedTexts(true); }
    void TearDown() override { TestPlatform::useShippedTexts(false); }

    static std::wstring text(const wchar_t* key)
    {
        cpplib::TCRefPtr<cpplib::ResourceSystem> resources = GetPlatform()->getResourceSystem();
        // Zeroed, so a load that writes nothing gives an empty string.
        wchar_t buffer[256] = {};
        resources->loadString(key, buffer, 256);
        return buffer;
    }
};

// Cuts each wide character down to one char, which is enough for the ASCII keys and texts in
// failure messages.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

} // namespace

TEST_F(ShippedTexts, ErrorTextsAreTheEnglishTextsOfTheirKeys)
{
    EXPECT_EQ(std::wstring(getErrorText(49)), text(L"IDS_DBW_INCORRECT_PASSWORD"));
    EXPECT_EQ(std::wstring(getErrorText(49)), L"The password is incorrect.");

    // Every code with a row has a text of its own, never the bare key.
    std::vector<uint32_t> codes;
    // These ranges leave out 39 and 1009 and give 92 codes in all.
    for (uint32_t c = 1; c <= 38; ++c)
        codes.push_back(c);
    for (uint32_t c = 40; c <= 65; ++c)
        codes.push_back(c);
    for (uint32_t c = 1001; c <= 1026; ++c)
        if (c != 1009)
            codes.push_back(c);
    for (uint32_t c = 6001; c <= 6003; ++c)
        codes.push_back(c);
    for (uint32_t code : codes) {
        const std::wstring message = getErrorText(code);
        EXPECT_FALSE(message.empty()) << code;
        // rfind with position 0 looks only at the start of the text, so a result of 0 means the
        // text begins with IDS_.
        EXPECT_NE(message.rfind(L"IDS_", 0), 0u) << code << ": " << narrow(message);
    }

    // Codes without a row get the two general texts with the number.
    const std::wstring other = getErrorText(70);
    EXPECT_NE(other.find(L"70"), std::wstring::npos) << narrow(other);
    // A percent sign left over would mean that the number was not filled in.
    EXPECT_EQ(other.find(L'%'), std::wstring::npos) << narrow(other);
    // The code arrives as 4294967294; its text must hold a 2 without a minus sign and differ from
    // the text for 70.
    const std::wstring system = getErrorText(uint32_t(-2));
    EXPECT_NE(system.find(L"2"), std::wstring::npos) << narrow(system);
    EXPECT_NE(system, other);
    EXPECT_EQ(system.find(L"-2"), std::wstring::npos) << narrow(system);
}

TEST_F(ShippedTexts, EveryCardTypeNameLabelAndChoiceHasAText)
{
    std::vector<const wchar_t*> keys{L"IDS_UNKNOWN_CARD_TYPE", L"IDS_UNKNOWN_FIELD_TYPE"};
    for (uint32_t t = 0; t < kBuiltInCardTypeCount; ++t) {
        const CardTypeDefinition& type = kBuiltInCardTypes[t];
        keys.push_back(type.nameKey);
        for (uint32_t f = 0; f < type.fieldCount; ++f) {
            keys.push_back(type.fields[f].labelKey);
            for (uint32_t c = 0; c < type.fields[f].choiceCount; ++c)
                keys.push_back(type.fields[f].choiceKeys[c]);
        }
    }
    for (const wchar_t* key : keys) {
        const std::wstring found = text(key);
        EXPECT_FALSE(found.empty()) << narrow(key);
        // Compares the characters, not the pointers: a lookup that echoes its key counts as a
        // missing text.
        EXPECT_NE(found, key) << "no text for " << narrow(key);
    }
}
