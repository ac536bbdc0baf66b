/*
 * Checks how URLParser cuts a URL's query into key=value pieces and finds values by exact,
 * case-sensitive key, without percent-decoding them.
 */
#include "app/URLParser.h"

#include <gtest/gtest.h>

TEST(URLParserTest, ValuesComeFromTheQueryPiecesAsTheyStand)
{
    struct Case {
        const char* url;
        const char* key;
        const char* value; // null: none
    };
    // Empty pieces are skipped and question marks at the start of a piece are dropped; one inside
    // a value stays, so a is "1?b=2".
    const Case cases[] = {
        {"https://h/cb?code=42&state=ab", "code", "42"},   {"https://h/cb?code=42&state=ab", "state", "ab"},
        {"https://h/cb?code=42&state=ab", "cod", nullptr}, {"https://h/cb?code=42&state=ab", "Code", nullptr},
        {"https://h/cb?key=&other=1", "key", nullptr},     {"https://h/cb", "code", nullptr},
        {"https://h/cb?&&code=7&?state=x", "code", "7"},   {"https://h/cb??code=7&?state=x", "state", "x"},
        {"https://h/cb?name=a%20b", "name", "a%20b"},      {"https://h/cb?a=1?b=2", "a", "1?b=2"},
    };
    for (const Case& c : cases) {
        const QString value = URLParser(c.url).valueForKey(c.key);
        // An empty value, as in "key=", counts as none and must come back null.
        if (c.value)
            EXPECT_EQ(value, c.value) << c.url << " " << c.key;
        else
            EXPECT_TRUE(value.isNull()) << c.url << " " << c.key << " gave " << value.toStdString();
    }
    EXPECT_EQ(URLParser("https://h/cb?&code=42&&state=ab").keyValuesArray(), QStringList({"code=42", "state=ab"}));
    EXPECT_TRUE(URLParser("https://h/cb").keyValuesArray().isEmpty());
}
