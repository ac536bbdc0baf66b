/*
 * Checks that a ResourceString looks its text up on the first call of text(), not when it is
 * built, and keeps it from then on; assign replaces the text and leaves the key.
 */
#include "walletdb/ResourceString.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

using namespace DBWallet;

TEST(ResourceString, LoadsItsTextOnceOnFirstUse)
{
    TestPlatform::texts()[L"IDS_TEST_GREETING"] = L"Hello";
    ResourceString greeting(L"IDS_TEST_GREETING");
    TestPlatform::texts()[L"IDS_TEST_GREETING"] = L"Changed before first use";
    EXPECT_STREQ(greeting.text(), L"Changed before first use");
    TestPlatform::texts()[L"IDS_TEST_GREETING"] = L"Changed later";
    EXPECT_STREQ(greeting.text(), L"Changed before first use");

    greeting.assign(L"Assigned");
    EXPECT_STREQ(greeting.text(), L"Assigned");
    EXPECT_STREQ(greeting.key(), L"IDS_TEST_GREETING");
}

TEST(ResourceString, AKeyWithoutTextAnswersNone)
{
    ResourceString missing(L"IDS_TEST_NOT_THERE");
    // A failed lookup is not remembered: this call answers null, and the next one asks the table
    // again.
    EXPECT_EQ(missing.text(), nullptr);
    TestPlatform::texts()[L"IDS_TEST_NOT_THERE"] = L"Now there";
    EXPECT_STREQ(missing.text(), L"Now there");
}
