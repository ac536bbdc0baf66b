/*
 * Checks that an error's description is the text stored under the description key, and that
 * without one it still contains the domain and code.
 */
#include "base/qt/ErrorObject.h"

#include <gtest/gtest.h>

TEST(ErrorObject, DescriptionComesFromTheUserInformationElseNamesDomainAndCode)
{
    const ErrorObject described("com.example", -4, {{ErrorObject::localizedDescriptionKey, "Disk full"}});
    EXPECT_EQ(described.domain(), "com.example");
    EXPECT_EQ(described.code(), -4);
    EXPECT_EQ(described.localizedDescription(), "Disk full");

    const ErrorObject bare("com.example", 3072);
    EXPECT_TRUE(bare.localizedDescription().contains("com.example error 3072"));
}
