/*
 * Checks the WBXML reader and writer against documents laid out byte by byte, with a small
 * category tree as the node type. On reading, the reader hands fields to setField and nested
 * elements to createChild, which calls back into readContent, so parsing recurses through the
 * nodes. On writing, writeNode reaches a node's writeFields and writeChildren. A field or element
 * for which the node answers false is kept as unknown data, and the round-trip tests expect it
 * back in the same place, byte for byte.
 */
#include "walletdb/TextBuffer.h"
#include "walletdb/UnknownData.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/WbxmlWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DBWallet;
using Bytes = std::vector<uint8_t>;

namespace {

// A small model of the category document: a root list (tag 6) of categories (tag 7), each with
// an id (field 6), a name (5), an icon (7), the constant field 8 and a child list (element 6).
struct WbxmlCategory;

// Serves both as the document root and as the child list inside a category. A category holds a
// list by value, so the list has to hold its categories by pointer; the two methods that need the
// complete WbxmlCategory are defined after it.
struct WbxmlCategoryList : WbxmlNode {
    explicit WbxmlCategoryList(uint8_t listTag = 6) : listTag(listTag) {}
    uint8_t tag() const override { return listTag; }
    bool hasChildElements() const override { return !items.empty(); }
    void writeChildren(WbxmlWriter& writer) override;
    bool createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader) override;

    uint8_t listTag;
    std::vector<std::unique_ptr<WbxmlCategory>> items;
};

// hasTextFields is constant because writeFields puts out an id, an icon and field 8 even for a
// default category. The element byte is therefore 7 plus 0x80, and plus 0x40 when something is
// nested: 0x87 or 0xC7.
struct WbxmlCategory : WbxmlNode {
    uint8_t tag() const override { return 7; }
    bool hasTextFields() const override { return true; }
    bool hasChildElements() const override { return !children.items.empty(); }

    // The order 6, 5, 7, 8 is part of what the tests compare, so changing it breaks the byte
    // comparisons. An empty name is left out altogether, as for the categories below that have no
    // field 5.
    void writeFields(WbxmlWriter& writer) override
    {
        TextBuffer text;
        text.appendHex64(id);
        writer.writeField(6, text);
        if (!name.empty())
            writer.writeField(5, name.c_str());
        TextBuffer iconText;
        // Widening through int32_t carries the sign along, so -1 is written as ffffffff, the form
        // used in the hand-written document.
        iconText.appendHex32(uint32_t(int32_t(icon)));
        writer.writeField(7, iconText);
        writer.writeField(8, L"1");
    }
    void writeChildren(WbxmlWriter& writer) override
    {
        if (!children.items.empty())
            writer.writeNode(children);
    }

    // Answering false leaves the field to be kept as unknown data, which is what happens to tag 40
    // in the round-trip test.
    bool setField(uint8_t tag, TextBuffer& value) override
    {
        uint32_t number = 0;
        switch (tag) {
        case 5: name = value.wideText(); return true;
        case 6: value.readHex64(id); return true;
        case 7:
            value.readHex32(number);
            // Keeping the low 16 bits undoes the widening in writeFields: ffffffff gives -1 and 10
            // gives 16.
            icon = int16_t(number);
            return true;
        // Accepted but not stored, since writeFields puts out the constant by itself. Answering
        // false would keep the field as unknown too, and a rewrite would then hold it twice.
        case 8: return true;
        default: return false;
        }
    }
    bool createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader) override
    {
        if (tag != 6)
            return false;
        // The two flags belong to the element whose start was already read, so they are passed on
        // unchanged. The list is a member and is filled in place.
        return reader.readContent(children, hasFields, hasChildren);
    }

    uint64_t id = ~0ull;
    std::wstring name;
    int16_t icon = 1;
    WbxmlCategoryList children;
};

void WbxmlCategoryList::writeChildren(WbxmlWriter& writer)
{
    for (auto& item : items)
        writer.writeNode(*item);
}

bool WbxmlCategoryList::createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader)
{
    if (tag != 7)
        return false;
    // The node joins the list before its content is read, so a failed read leaves a partly filled
    // category in the tree. The tests judge a refused document by the result alone.
    items.push_back(std::make_unique<WbxmlCategory>());
    return reader.readContent(*items.back(), hasFields, hasChildren);
}

Bytes writeDocument(WbxmlNode& root)
{
    WbxmlWriter writer;
    writer.writeDocument(root);
    // The bytes are copied into a vector because the writer ends with this function.
    const auto* bytes = reinterpret_cast<const uint8_t*>(writer.bytes());
    return Bytes(bytes, bytes + writer.length());
}

bool readDocument(const Bytes& document, WbxmlNode& root)
{
    WbxmlReader reader(document.data(), document.size());
    return reader.readDocument(root);
}

// One field is its tag, the inline string marker 0x03, the text and a terminating zero: tag 6 with
// the text 5 becomes 06 03 35 00.
Bytes fieldBytes(uint8_t tag, const std::string& text)
{
    Bytes bytes{tag, 0x03};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

Bytes joinBytes(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Written by hand: a root holding "Bank" (id 5, icon 3) with one child "Cards" + line break
// (id 0x1_00000001, icon -1), then "Notes" (id 0x2a, icon 0x10) without children.
const Bytes kSmallDocument = joinBytes({
    {0x03, 0x00, 0x6A, 0x00, 0x00, 0x46},
    {0xC7},
    fieldBytes(6, "5"),
    fieldBytes(5, "Bank"),
    fieldBytes(7, "3"),
    fieldBytes(8, "1"),
    {0x01},
    {0x46},
    {0x87},
    fieldBytes(6, "100000001"),
    fieldBytes(5, "Cards\nOld"),
    fieldBytes(7, "ffffffff"),
    fieldBytes(8, "1"),
    {0x01},
    {0x01},
    {0x01},
    {0x87},
    fieldBytes(6, "2a"),
    fieldBytes(5, "Notes"),
    fieldBytes(7, "10"),
    fieldBytes(8, "1"),
    {0x01},
    {0x01},
});

} // namespace

// In the document 0x46 is tag 6 with nested elements, 0xC7 is tag 7 with fields and nested
// elements, and 0x87 is tag 7 with fields alone. Each separate 0x01 closes the innermost open list
// of fields or elements.
TEST(WbxmlCodec, AHandWrittenDocumentReadsIntoTheExpectedTree)
{
    WbxmlCategoryList root;
    ASSERT_TRUE(readDocument(kSmallDocument, root));
    ASSERT_EQ(root.items.size(), 2u);
    const WbxmlCategory& bank = *root.items[0];
    EXPECT_EQ(bank.id, 5u);
    EXPECT_EQ(bank.name, L"Bank");
    EXPECT_EQ(bank.icon, 3);
    EXPECT_EQ(bank.unknownData(), nullptr);
    ASSERT_EQ(bank.children.items.size(), 1u);
    const WbxmlCategory& cards = *bank.children.items[0];
    EXPECT_EQ(cards.id, 0x100000001ull);
    // A lone line feed in the document becomes CR LF in memory, and the writer has to turn it back
    // for the byte comparison below to hold.
    EXPECT_EQ(cards.name, L"Cards\r\nOld");
    EXPECT_EQ(cards.icon, -1);
    EXPECT_TRUE(cards.children.items.empty());
    EXPECT_EQ(root.items[1]->id, 0x2Au);
    EXPECT_EQ(root.items[1]->icon, 0x10);

    // Our writer gives back the very same bytes.
    EXPECT_EQ(writeDocument(root), kSmallDocument);
}

TEST(WbxmlCodec, UnknownFieldsAndElementsSurviveARoundTripInTheirPlaces)
{
    // "Bank" carries a field of tag 40 and an element of tag 41 (with a field and a nested
    // element of its own) that this reader does not know.
    const Bytes unknownElement = joinBytes({{0xE9}, fieldBytes(2, "opaque"), {0x01}, {0x0C}, {0x01}});
    // The unknown field stands behind field 8 and the unknown element in front of the child list,
    // because kept content is written there; in another place the rewritten bytes would differ.
    // 0xE9 is tag 41 with both flags, and the 0x0C inside it is tag 12 with neither, so it has no
    // end byte of its own.
    const Bytes document = joinBytes({
        {0x03, 0x00, 0x6A, 0x00, 0x00, 0x46},
        {0xC7},
        fieldBytes(6, "5"),
        fieldBytes(5, "Bank"),
        fieldBytes(7, "3"),
        fieldBytes(8, "1"),
        fieldBytes(40, "future \xe2\x82\xac"),
        {0x01},
        unknownElement,
        {0x46},
        {0x87},
        fieldBytes(6, "6"),
        fieldBytes(7, "1"),
        fieldBytes(8, "1"),
        {0x01},
        {0x01},
        {0x01},
        {0x01},
    });

    WbxmlCategoryList root;
    ASSERT_TRUE(readDocument(document, root));
    const WbxmlCategory& bank = *root.items[0];
    ASSERT_NE(bank.unknownData(), nullptr);
    ASSERT_EQ(bank.unknownData()->fields.size(), 1u);
    EXPECT_EQ(bank.unknownData()->fields[0].tag, 40);
    EXPECT_EQ(bank.unknownData()->fields[0].bytes, "future \xe2\x82\xac");
    ASSERT_EQ(bank.unknownData()->elements.size(), 1u);
    const UnknownData::Content& kept = *bank.unknownData()->elements[0];
    EXPECT_EQ(kept.tag(), 41);
    ASSERT_NE(kept.unknownData(), nullptr);
    EXPECT_EQ(kept.unknownData()->elements.size(), 1u);
    EXPECT_EQ(bank.children.items.size(), 1u);

    const Bytes written = writeDocument(root);
    EXPECT_EQ(written, document);
    WbxmlCategoryList again;
    ASSERT_TRUE(readDocument(written, again));
    EXPECT_EQ(writeDocument(again), document);
}

TEST(WbxmlCodec, KeptContentAloneMakesANodeWriteItsFlagsAndEnds)
{
    // A category without children that kept an unknown element must still write it, before
    // the (absent) child list, with the nested-elements flag set.
    const Bytes document = joinBytes({
        {0x03, 0x00, 0x6A, 0x00, 0x00, 0x46},
        {0xC7},
        fieldBytes(6, "9"),
        fieldBytes(7, "1"),
        fieldBytes(8, "1"),
        {0x01},
        {0x29},
        {0x01},
        {0x01},
    });
    WbxmlCategoryList root;
    ASSERT_TRUE(readDocument(document, root));
    // With no child categories hasChildElements answers false, so the 0x40 within 0xC7 can come
    // only from the kept element 0x29.
    EXPECT_TRUE(root.items[0]->children.items.empty());
    EXPECT_EQ(writeDocument(root), document);
}

TEST(WbxmlCodec, DamagedDocumentsAreRefused)
{
    const Bytes header{0x03, 0x00, 0x6A, 0x00, 0x00};
    // The three header cases change one byte each and end with a bare root 0x06, so the header
    // alone decides them. The cases built on the intact header damage what follows it.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"version 1.2", {0x02, 0x00, 0x6A, 0x00, 0x00, 0x06}},
        {"charset 4", {0x03, 0x00, 0x04, 0x00, 0x00, 0x06}},
        {"string table", {0x03, 0x00, 0x6A, 0x01, 0x00, 0x06}},
        {"no root", header},
        {"other root tag", joinBytes({header, {0x07}})},
        {"no string marker", joinBytes({header, {0xC6, 0x05, 'a', 0x00, 0x01, 0x01}})},
        {"field tag with flags", joinBytes({header, {0x86, 0x85, 0x03, 'a', 0x00, 0x01}})},
    };
    for (const auto& [what, document] : cases) {
        WbxmlCategoryList root;
        EXPECT_FALSE(readDocument(document, root)) << what;
    }

    // Every cut of a valid document is refused, never read past its end.
    for (size_t length = 0; length < kSmallDocument.size(); ++length) {
        WbxmlCategoryList root;
        // The longest cut lacks just the last byte, the end mark of the root, and has to be
        // refused as well.
        const Bytes cut(kSmallDocument.begin(), kSmallDocument.begin() + long(length));
        EXPECT_FALSE(readDocument(cut, root)) << length;
    }
}

TEST(WbxmlCodec, NestingBeyondTheLimitIsRefusedWithoutExhaustingTheStack)
{
    Bytes document{0x03, 0x00, 0x6A, 0x00, 0x00, 0x46};
    // 0x49 is tag 9 with the nested flag, so each byte opens one more level and none is closed.
    // The missing end marks alone would bring a refusal; what counts here is that the call returns
    // at all instead of running out of stack.
    for (int i = 0; i < 100000; ++i)
        document.push_back(0x49); // unknown elements, each nesting the next
    WbxmlCategoryList root;
    EXPECT_FALSE(readDocument(document, root));
}
