/*
 * Checks how a result code becomes a message text. Each registration puts a table of rows, a code
 * and a text key apiece, at the head of one chain, and a look-up takes the key of the matching row
 * to the texts that TestPlatform holds. Those texts are shared state that the tests change, so the
 * fixture refills them before each of its tests. getErrorText falls back to a general text with
 * the number in it, while findErrorText answers false and leaves the buffer empty.
 */
#include "walletdb/ErrorTextTable.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace DBWallet;

namespace {

class ErrorTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& texts = TestPlatform::texts();
        // The map outlives a single test, so a key left by another one could give a text to a code
        // that must have none.
        texts.clear();
        texts[L"IDS_DBW_INCORRECT_PASSWORD"] = L"The password is not correct.";
        texts[L"IDS_DBA_FILE_OPEN"] = L"The file could not be opened.";
        texts[L"IDS_DBS_TABLE_DOES_NOT_EXIST"] = L"The section does not exist.";
        texts[L"IDS_DDR_FIELD_NOT_FOUND"] = L"The field was not found.";
        // These two are the fallbacks: the first takes the code itself, the second the negated
        // value of a code whose top bit is set.
        texts[L"IDS_ERROROCCURRED"] = L"Error %d occurred.";
        texts[L"IDS_SYSTEMERROROCCURRED"] = L"System error %d occurred.";
    }
};

} // namespace

TEST(ErrorTextChain, EachTableLinksOnceAtTheHeadInRegistrationOrder)
{
    // A repeated registration answers the same successor and never closes the chain into a ring.
    for (int round = 0; round < 2; ++round) {
        // Each call answers the table behind the one it registers, so a table becomes visible only
        // through the next call. This one is the tail and has nothing behind it.
        EXPECT_EQ(registerAccessErrorTexts(), nullptr);
        ErrorTextTable* access = registerRecordErrorTexts();
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->count, 38);
        EXPECT_EQ(access->rows[0].code, 1u);
        EXPECT_EQ(access->rows[37].code, 38u);
        ErrorTextTable* records = registerDatabaseErrorTable();
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->count, 25);
        EXPECT_EQ(records->next, access);
        ErrorTextTable* streams = registerWalletErrorTexts();
        ASSERT_NE(streams, nullptr);
        EXPECT_EQ(streams->count, 3);
        EXPECT_EQ(streams->next, records);
    }
}

TEST_F(ErrorTexts, CodesWithARowGiveTheTextOfTheirKeyFromEveryTable)
{
    const std::pair<uint32_t, std::wstring> cases[] = {
        {49, L"The password is not correct."},
        {2, L"The file could not be opened."},
        {6003, L"The section does not exist."},
        {1005, L"The field was not found."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(getErrorText(code), text) << code;
}

TEST_F(ErrorTexts, CodesWithoutTextFallBackToTheFormattedGeneralTexts)
{
    // A code with the top bit set is read as a negative number and shown without its sign:
    // uint32_t(-2) gives 2. 0x80000000 is its own negation in 32 bits, so it must be printed
    // unsigned to give 2147483648.
    const std::pair<uint32_t, std::wstring> cases[] = {
        {70, L"Error 70 occurred."},     // no row
        {5003, L"Error 5003 occurred."}, // row-less reader code
        {39, L"Error 39 occurred."},     // gap in the block-file table
        {50, L"Error 50 occurred."},     // row, but its key has no text
        {uint32_t(-2), L"System error 2 occurred."},
        {uint32_t(-1), L"System error 1 occurred."},
        {0x80000000u, L"System error 2147483648 occurred."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(getErrorText(code), text) << code;
}

TEST_F(ErrorTexts, TheAnswerIsCutToTheBufferAndAForeignFormatIsNotInterpreted)
{
    // Of 400 characters 255 remain, and the result is still a terminated string.
    TestPlatform::texts()[L"IDS_DBW_INCORRECT_PASSWORD"] = std::wstring(400, L'x');
    EXPECT_EQ(std::wstring(getErrorText(49)), std::wstring(255, L'x'));

    // Only the first %d takes the number and %% becomes one percent sign. The %s, the %x and the
    // second %d stay as plain characters, so a text with other placeholders can't make the
    // formatter read arguments that were not passed.
    TestPlatform::texts()[L"IDS_ERROROCCURRED"] = L"%s %x %d%% %d";
    EXPECT_EQ(std::wstring(getErrorText(70)), L"%s %x 70% %d");
}

TEST_F(ErrorTexts, FindingATextAnswersOnlyForCodesWhoseKeyHasText)
{
    wchar_t buffer[64];
    EXPECT_TRUE(findErrorText(49, buffer, 64));
    EXPECT_EQ(std::wstring(buffer), L"The password is not correct.");
    // The three ways to have no text: no row, a row whose key has no text, and a system error. The
    // buffer still holds the password text from the call above, so the empty string shows that a
    // failed look-up clears it.
    for (uint32_t code : {70u, 50u, uint32_t(-2)}) {
        EXPECT_FALSE(findErrorText(code, buffer, 64)) << code;
        EXPECT_EQ(buffer[0], 0) << code;
    }
    // A buffer of 64 holds 63 characters and the terminator; a cut text still counts as found.
    TestPlatform::texts()[L"IDS_DBW_INCORRECT_PASSWORD"] = std::wstring(100, L'x');
    EXPECT_TRUE(findErrorText(49, buffer, 64));
    EXPECT_EQ(std::wstring(buffer), std::wstring(63, L'x'));
}

// A fresh process (the sync engine's or the facade's first look-up) finds the texts of every
// walletdb table: the child runs this test alone.
TEST(ErrorTextsDeathTest, AFreshProcessFindsWalletdbsOwnTables)
{
    // In this style the child starts the test program again instead of only forking, so it does
    // not inherit tables that earlier tests registered in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The texts are set inside the statement because the child has its own memory and no fixture.
    // The result travels as the exit status: 0 needs all four codes found and the right text for
    // 49.
    EXPECT_EXIT(
        {
            auto& texts = TestPlatform::texts();
            texts[L"IDS_DBW_INCORRECT_PASSWORD"] = L"The password is not correct.";
            texts[L"IDS_DBA_FILE_OPEN"] = L"The file could not be opened.";
            texts[L"IDS_DBS_TABLE_DOES_NOT_EXIST"] = L"The section does not exist.";
            texts[L"IDS_DDR_FIELD_NOT_FOUND"] = L"The field was not found.";
            wchar_t buffer[64];
            bool found = true;
            for (const uint32_t code : {49u, 2u, 6003u, 1005u})
                found = findErrorText(code, buffer, 64) && found;
            std::exit(found && std::wstring(getErrorText(49)) == L"The password is not correct." ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
