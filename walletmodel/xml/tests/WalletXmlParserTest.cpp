#include "walletmodel/xml/WalletXmlParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool parses(const std::string& text) { return bool(WalletXmlParser::parse(text.data(), text.size())); }

} // namespace

TEST(WalletXmlParser, ReadsWellFormedDocumentsOnly)
{
    EXPECT_TRUE(
        parses("<?xml version='1.0' encoding='UTF-8'?>\n<walletInfo a='&amp;&#x1F511;'><categories/></walletInfo>"));
    EXPECT_TRUE(parses("<walletInfo/>"));
    EXPECT_FALSE(parses(""));
    EXPECT_FALSE(parses("<walletInfo>"));
    EXPECT_FALSE(parses("<walletInfo a='1' a='2'/>"));
    EXPECT_FALSE(parses("<walletInfo a='\xff'/>")) << "not UTF-8";
    EXPECT_FALSE(WalletXmlParser::parse(nullptr, 0));
}

TEST(WalletXmlParser, RefusesDocumentTypeDeclarations)
{
    // Entities could make a few hundred bytes expand to gigabytes, or read files and URLs.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE walletInfo [<!ENTITY l0 'ha'>";
    for (int i = 1; i < 12; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += "]><walletInfo hint='&l11;'/>";
    EXPECT_FALSE(parses(laughs));
    EXPECT_FALSE(parses("<!DOCTYPE walletInfo SYSTEM 'file:///etc/passwd'><walletInfo/>"));
    EXPECT_FALSE(parses("<!DOCTYPE walletInfo [<!ENTITY x SYSTEM 'http://127.0.0.1:1/x'>]><walletInfo a='&x;'/>"));
    EXPECT_FALSE(parses("<!DOCTYPE walletInfo><walletInfo/>"));
}

// A wallet's pictures make documents of tens of megabytes, beyond libxml2's default look-ahead.
TEST(WalletXmlParser, ReadsDocumentsLargerThanTenMegabytes)
{
    std::string text = "<walletInfo><embeddedFiles>";
    const std::string data(3 * 1024 * 1024, 'A');
    for (int i = 0; i < 5; ++i)
        text += "<file id='" + std::to_string(i) + "' data='" + data + "&#10;'/>\n";
    text += "</embeddedFiles></walletInfo>";
    ASSERT_GT(text.size(), 15u * 1024 * 1024);
    EXPECT_TRUE(parses(text));
}
