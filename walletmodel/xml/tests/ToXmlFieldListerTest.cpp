#include "walletmodel/xml/tests/WltXmlTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletmodel/xml/ToXmlFieldLister.h"

#include <string>
#include <vector>

using DBWallet::DDCardRec;

namespace {

// Each "field" element as its attributes, "name=value" joined by spaces.
std::vector<std::string> writtenFields(const DDCardRec& card)
{
    XmlDocPtr document(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* fields = xmlNewDocNode(document.get(), nullptr, BAD_CAST "fields", nullptr);
    xmlDocSetRootElement(document.get(), fields);
    WltXmlConverter::ToXmlFieldLister(card, L"Card").write(fields);
    std::vector<std::string> result;
    for (const xmlNode* field = fields->children; field; field = field->next) {
        std::string text = reinterpret_cast<const char*>(field->name);
        for (const xmlAttr* attribute = field->properties; attribute; attribute = attribute->next) {
            xmlChar* value = xmlNodeGetContent(attribute->children);
            text += std::string(" ") + reinterpret_cast<const char*>(attribute->name) + "=" +
                    reinterpret_cast<const char*>(value);
            xmlFree(value);
        }
        result.push_back(text);
    }
    return result;
}

DDCardRec& newCard(DDCardRec& card, int32_t type)
{
    EXPECT_EQ(card.CreateCard(L"Card", 1, type, 2), 0u);
    return card;
}

} // namespace

TEST(ToXmlFieldLister, OneElementPerFieldWithValueTypeDateAndLabel)
{
    DDCardRec card;
    newCard(card, 27); // stores 27 with the flag 0x0020, which the card's "type" carries instead
    ASSERT_EQ(card.SetCardType(27), 0u);
    ASSERT_EQ(card.SetCharField(0x8016, L"1234\r\n5678"), 0u);
    ASSERT_EQ(card.SetFieldLabel(0x8016, L"PIN"), 0u);
    ASSERT_EQ(card.SetFieldType(0x8016, 1), 0u);
    ASSERT_EQ(card.SetCharField(0x8018, L"30000000:123"), 0u);
    ASSERT_EQ(card.SetFieldType(0x8018, 11), 0u);
    ASSERT_EQ(card.SetFieldLabel(0x8017, L"Only a label"), 0u);
    ASSERT_EQ(card.PutShortField(DDCardRec::FONT_SIZE, uint16_t(-2)), 0u);
    ASSERT_EQ(card.SetCharField(DDCardRec::NOTES, L"a\r\nb\rc\n"), 0u);

    // 30000000:123 is 30000000 * 2^32 + 123 units of 100 ns after 1601: 2009-04-22.
    const std::vector<std::string> expected = {
        "field number=0x016 text=1234\n5678 type=hidden label=PIN",
        "field number=0x018 text=30000000:123 type=date humanReadableDate=2009-04-22",
        "field number=0x019 text=-2",
        "field number=0x064 text=a\nb\rc\n",
        "field number=0x017 label=Only a label",
    };
    EXPECT_EQ(writtenFields(card), expected);
}

TEST(ToXmlFieldLister, RefusesFieldsThatAreNoCardFields)
{
    const struct {
        uint16_t id;
        const wchar_t* message;
    } cases[] = {
        {0x4016, L"Unexpected long numeric field 0x4016"},
        {0xA016, L"Unexpected long 64 numeric field 0xa016"},
        {0x8130, L"Unexpected field type 8130"},
        {0x00A0, L"Unexpected field type a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        DDCardRec card;
        newCard(card, 5);
        if (c.id >> 12 == 0x4)
            ASSERT_EQ(card.SetLongField(c.id, 7), 0u);
        else if (c.id >> 12 == 0xA)
            ASSERT_EQ(card.SetLongLongField(c.id, 7), 0u);
        else if (c.id >> 12 == 0x8)
            ASSERT_EQ(card.SetCharField(c.id, L"x"), 0u);
        else
            ASSERT_EQ(card.PutShortField(c.id, 1), 0u);
        EXPECT_EQ(converterMessage([&] { writtenFields(card); }), c.message);
    }
    DDCardRec card;
    newCard(card, 5);
    ASSERT_EQ(card.SetCharField(0x8016, L"bad \x0001 value"), 0u);
    EXPECT_EQ(converterMessage([&] { writtenFields(card); }),
              L"Wallet contains an invalid unicode character in a text field for card.  Unable to create the "
              L"attribute \"text\" for \"Card\".");
}
