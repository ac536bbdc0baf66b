#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletcrypto/PasswordHash.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletmodel/xml/WalletXmlSettings.h"
#include "walletmodel/xml/XmlAttributeWriter.h"

#include <cstring>
#include <utility>
#include <vector>

using DBWallet::SettingsRecord;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

Attributes attributesOf(const xmlNode* element)
{
    Attributes result;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeGetContent(attribute->children);
        result.emplace_back(reinterpret_cast<const char*>(attribute->name), reinterpret_cast<const char*>(value));
        xmlFree(value);
    }
    return result;
}

Attributes exportedRoot(const SettingsRecord& settings, bool plainMode, uint32_t commitCount)
{
    XmlDocPtr document(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* root = xmlNewDocNode(document.get(), nullptr, BAD_CAST "walletInfo", nullptr);
    xmlDocSetRootElement(document.get(), root);
    XmlAttributeWriter writer(root, L"wallet", nullptr);
    WalletXmlSettings::write(writer, settings, plainMode, commitCount);
    return attributesOf(root);
}

std::string document(const std::string& rootAttributes)
{
    return "<walletInfo " + rootAttributes + "><categories/></walletInfo>";
}

// The settings a document's root gives a record that starts as `start`.
SettingsRecord imported(const std::string& rootAttributes, SettingsRecord start = {})
{
    const XmlDocPtr parsed = parseDocument(document(rootAttributes));
    WalletXmlSettings(xmlDocGetRootElement(parsed.get())).applyTo(start);
    return start;
}

std::wstring importMessage(const std::string& rootAttributes)
{
    const XmlDocPtr parsed = parseDocument(document(rootAttributes));
    return converterMessage([&] {
        const WalletXmlSettings settings(xmlDocGetRootElement(parsed.get()));
        uint8_t hash[16];
        settings.passwordHash(hash);
    });
}

void setHint(SettingsRecord& settings, const std::u16string& hint)
{
    for (size_t i = 0; i < hint.size(); ++i)
        settings.set16(SettingsRecord::PASSWORD_HINT + 2 * uint32_t(i), hint[i]);
}

} // namespace

TEST(WalletXmlSettings, ExportWritesTheRootAttributesInOrderAndFormat)
{
    SettingsRecord settings;
    setHint(settings, u"Gr\u00fcn & <b>");
    settings.set16(SettingsRecord::FLAGS, SettingsRecord::FLAG_NO_PASSWORD | SettingsRecord::FLAG_CLOSE_ON_TIMEOUT |
                                              SettingsRecord::FLAG_BACKGROUND_COLOUR);
    settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] = 1;
    settings.set16(SettingsRecord::RETRY_COUNT, 7);
    settings.set32(SettingsRecord::LOCKOUT_DURATION, 600);
    settings.set32(SettingsRecord::INACTIVITY_TIMEOUT, 300);
    // Flexible 2, border 1, icon 3, gradient 0, corner 2, hidden shown 1, remembered 2; bits 14-15
    // are nobody's business here.
    settings.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, 0xC000 | 2 | 1 << 2 | 3 << 4 | 2 << 8 | 1 << 10 | 2 << 12);
    settings.set32(SettingsRecord::PASSWORD_SET_TIME, 0x5f3a0b1c);
    settings.set32(SettingsRecord::BACKGROUND_COLOUR, 0x00ab12);
    const uint16_t hash[8] = {0x0123, 0x4567, 0x89ab, 0xcdef, 0x0000, 0xffff, 0x00a0, 0x0b00};
    for (uint32_t i = 0; i < 8; ++i)
        settings.set16(SettingsRecord::PASSWORD_CHECK + 2 * i, hash[i]);

    const Attributes expected = {
        {"dataEncryptedInXml", "true"},
        {"passwordHint", "Gr\xc3\xbcn & <b>"},
        {"isNoPassword", "true"},
        {"turnOffNoPasswordNag", "true"},
        {"passwordAttemptRetryCount", "7"},
        {"passwordAttemptLockoutDurationInSeconds", "600"},
        {"lockoutIfInactiveInSeconds", "300"},
        {"closeOnTimeout", "true"},
        {"cardUseFlexView", "true"},
        {"cardShowBorder", "true"},
        {"cardShowIcon", "false"},
        {"cardCardCorner", "square"},
        {"cardHiddenFieldsShow", "true"},
        {"cardHiddenFieldsRemembered", "false"},
        {"commitCount", "42"},
        {"passwordSetTime", "0x5f3a0b1c"},
        {"backColor", "0x00ab12"},
        {"passwordHash", "0x0123456789abcdef0000ffff00a00b00"},
    };
    EXPECT_EQ(exportedRoot(settings, false, 42), expected);
}

TEST(WalletXmlSettings, ExportLeavesOutUnsetCardOptionsAndAnUnsetColour)
{
    SettingsRecord settings;
    settings.set32(SettingsRecord::BACKGROUND_COLOUR, 0x123456); // without its flag: no colour
    settings.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, 1);     // fixed layout only
    const Attributes attributes = exportedRoot(settings, true, 0);
    std::vector<std::string> names;
    for (const auto& [name, value] : attributes)
        names.push_back(name);
    const std::vector<std::string> expected = {"dataEncryptedInXml",
                                               "passwordHint",
                                               "isNoPassword",
                                               "turnOffNoPasswordNag",
                                               "passwordAttemptRetryCount",
                                               "passwordAttemptLockoutDurationInSeconds",
                                               "lockoutIfInactiveInSeconds",
                                               "closeOnTimeout",
                                               "cardUseFlexView",
                                               "commitCount",
                                               "passwordSetTime",
                                               "passwordHash"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(attributes[0].second, "false");
    EXPECT_EQ(attributes[8].second, "false") << "option 1 of the layout is the fixed one";
}

TEST(WalletXmlSettings, ExportRefusesAHintThatXmlCannotCarry)
{
    SettingsRecord settings;
    setHint(settings, u"ab\x0001");
    EXPECT_EQ(converterMessage([&] { exportedRoot(settings, false, 0); }),
              L"Wallet contains an invalid unicode character in a text field for wallet.  Unable to create the "
              L"attribute \"passwordHint\" for \"[unknown]\".");
    SettingsRecord lone;
    setHint(lone, u"a\xd800z");
    EXPECT_NE(converterMessage([&] { exportedRoot(lone, false, 0); }), L"");
}

TEST(WalletXmlSettings, ImportWithoutAttributesGivesTheDefaults)
{
    SettingsRecord start;
    start.set16(SettingsRecord::FLAGS, 0xFFFF);
    start.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, 0xFFFF);
    start.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] = 1;
    setHint(start, u"old hint");
    start.set32(SettingsRecord::BACKGROUND_COLOUR, 0x777777);

    const SettingsRecord settings = imported("", start);
    EXPECT_FALSE(settings.hasFlag(SettingsRecord::FLAG_NO_PASSWORD));
    EXPECT_FALSE(settings.hasFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT));
    EXPECT_EQ(settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF], 0);
    EXPECT_EQ(settings.get16(SettingsRecord::RETRY_COUNT), 5);
    EXPECT_EQ(settings.get32(SettingsRecord::LOCKOUT_DURATION), 1800u);
    EXPECT_EQ(settings.get32(SettingsRecord::INACTIVITY_TIMEOUT), 0u);
    EXPECT_EQ(settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS), 0xC000) << "all seven options 0, bits 14-15 kept";
    EXPECT_EQ(settings.get16(SettingsRecord::PASSWORD_HINT), 0) << "no hint";
    EXPECT_EQ(settings.get32(SettingsRecord::BACKGROUND_COLOUR), 0x777777u) << "absent colour leaves the value";

    const XmlDocPtr parsed = parseDocument(document(""));
    const WalletXmlSettings read(xmlDocGetRootElement(parsed.get()));
    EXPECT_TRUE(read.encryptedData()) << "absent dataEncryptedInXml means encrypted";
    EXPECT_FALSE(read.commitCount());
    EXPECT_FALSE(read.passwordSetTime());
}

TEST(WalletXmlSettings, ImportReadsEveryAttribute)
{
    const SettingsRecord settings = imported(
        "passwordHint='0123456789012345678901234567890\xf0\x9f\x98\x80' isNoPassword='TRUE' "
        "turnOffNoPasswordNag='true' passwordAttemptRetryCount='9' passwordAttemptLockoutDurationInSeconds='60' "
        "lockoutIfInactiveInSeconds='120' closeOnTimeout='True' cardUseFlexView='false' cardShowBorder='true' "
        "cardShowIcon='false' cardShowGradient='TRUE' cardCardCorner='round' cardHiddenFieldsShow='false' "
        "cardHiddenFieldsRemembered='true' backColor='0xFfA0b1'");
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_NO_PASSWORD));
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT));
    EXPECT_EQ(settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF], 1);
    EXPECT_EQ(settings.get16(SettingsRecord::RETRY_COUNT), 9);
    EXPECT_EQ(settings.get32(SettingsRecord::LOCKOUT_DURATION), 60u);
    EXPECT_EQ(settings.get32(SettingsRecord::INACTIVITY_TIMEOUT), 120u);
    // "false" of the layout is 1 and "true" of the other options is 1.
    EXPECT_EQ(settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS),
              1 | 1 << 2 | 2 << 4 | 1 << 6 | 1 << 8 | 2 << 10 | 1 << 12);
    EXPECT_EQ(settings.get32(SettingsRecord::BACKGROUND_COLOUR), 0xffa0b1u);
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_BACKGROUND_COLOUR));
    // 31 characters fit; the emoji's two units would make 33.
    EXPECT_EQ(settings.get16(SettingsRecord::PASSWORD_HINT + 2 * 30), '0');
    EXPECT_EQ(settings.get16(SettingsRecord::PASSWORD_HINT + 2 * 31), 0);

    const SettingsRecord full = imported("passwordHint='0123456789012345678901234567890\xc3\xa9'");
    EXPECT_EQ(full.get16(SettingsRecord::PASSWORD_HINT + 2 * 31), 0xe9) << "a hint of 32 units fills the record";
}

TEST(WalletXmlSettings, ImportedPasswordHash)
{
    const XmlDocPtr parsed =
        parseDocument(document("passwordHash='0x0123456789abcdef0000FFFF00a00b00' passwordSetTime='0x5f3a0b1c' "
                               "commitCount='7'"));
    const WalletXmlSettings settings(xmlDocGetRootElement(parsed.get()));
    uint8_t hash[16];
    settings.passwordHash(hash);
    const uint8_t expected[16] = {0x23, 0x01, 0x67, 0x45, 0xab, 0x89, 0xef, 0xcd,
                                  0x00, 0x00, 0xff, 0xff, 0xa0, 0x00, 0x00, 0x0b};
    EXPECT_EQ(std::memcmp(hash, expected, 16), 0);
    EXPECT_EQ(settings.passwordSetTime(), 0x5f3a0b1cu);
    EXPECT_EQ(settings.commitCount(), 7u);

    // A wallet without a password opens with the built-in one, whatever the document says.
    const XmlDocPtr noPassword = parseDocument(document("isNoPassword='true' passwordHash='0x12'"));
    WalletXmlSettings(xmlDocGetRootElement(noPassword.get())).passwordHash(hash);
    uint8_t builtIn[16];
    hashWalletPassword(DBWallet::defaultWalletPassword(), builtIn);
    EXPECT_EQ(std::memcmp(hash, builtIn, 16), 0);
}

TEST(WalletXmlSettings, ImportMessages)
{
    const struct {
        const char* attributes;
        const wchar_t* message;
    } cases[] = {
        {"walletVersion='13'", L"Unsupported wallet version."},
        {"walletVersion='twelve'", L"Unsupported wallet version."},
        {"dataEncryptedInXml='TRUE'", L"Unexpected value for dataEncryptedInXml"},
        {"isNoPassword='yes'", L"Unexpected value for isNoPassword"},
        {"turnOffNoPasswordNag='1'", L"Unexpected value for turnOffNoPasswordNag"},
        {"closeOnTimeout=''", L"Unexpected value for closeOnTimeout"},
        {"cardUseFlexView='flexible'", L"Unexpected value for cardUseFlexView"},
        {"cardHiddenFieldsRemembered='no'", L"Unexpected value for cardHiddenFieldsRemembered"},
        {"cardCardCorner='true'", L"Unexpected value for cardCardCorner"},
        {"backColor='blue'", L"Unable to parse backColor."},
        {"backColor='0x1ffffffff'", L"Unable to parse backColor."},
        {"passwordSetTime='soon'", L"Unable to parse passwordSetTime."},
        {"passwordAttemptRetryCount='70000'", L"Unable to parse passwordAttemptRetryCount."},
        {"commitCount='-1'", L"Unable to parse commitCount."},
        {"", L"No passwordHash in XML."},
        {"isNoPassword='false'", L"No passwordHash in XML."},
        {"passwordHash='0x0123'", L"Unable to parse passwordHash \"0x0123\""},
        {"passwordHash='0x0123456789abcdef0000ffff00a00bxx'",
         L"Unable to parse passwordHash \"0x0123456789abcdef0000ffff00a00bxx\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(importMessage(c.attributes), c.message);
    }
    EXPECT_EQ(importMessage("walletVersion='12' dataEncryptedInXml='true' isNoPassword='true'"), L"");
}
