// Files of older format versions, laid out byte by byte from their layouts by the fixture
// builder, upgraded to format 13. Every converted card is compared with a record written here by
// hand from the conversion rules for that fixture.
#include "base/testing/RecordWords.h"
#include "base/testing/WalletFileBuilder.h"
#include "base/testing/WalletFixture.h"
#include "walletdb/tests/TestPlatform.h"
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"

#include "walletcrypto/Cryptor.h"
#include "walletcrypto/PasswordHash.h"
#include "walletdb/Category.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DBWallet;
using namespace upgradetest;
using walletfixture::FixtureCategory;
using walletfixture::RecordWords;
using walletfixture::WalletDescription;

namespace {

// The ü takes the password outside ASCII, so the hash in the settings and the key of the sealed
// parts are both made from a text that plain byte characters would not cover.
const wchar_t* const kFixturePassword = L"Grünkohl";
// A card names this number in short field 4 (picture) or 5 (attachment) to point at the first
// entry of the wallet's byteSections. The fixtures with a file hold one entry each, so this one
// number is enough.
constexpr uint16_t kFirstFileSection = walletfixture::kFirstExtraSection;

// Cuts each wide character down to one char, which keeps only ASCII text readable. It serves
// failure messages, never a comparison.
std::string narrowed(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The settings of a wallet whose password is kFixturePassword: its hash at offset 36 (capped for
// formats 1 to 6) and the flag that says the hash is there.
void protectWithPassword(WalletDescription& wallet)
{
    uint8_t hash[16];
    // The fixtures of formats 1, 4 and 6 take the capped hash, those of 8 and 9 the other one.
    // With the wrong one of the two, the stored hash would not be the one that format's password
    // check works out, and providePassword would fail before any card was read.
    if (wallet.version < 7)
        hashWalletPasswordCapped(kFixturePassword, hash);
    else
        hashWalletPassword(kFixturePassword, hash);
    // The flag is added to those the description already has. The 16 hash bytes then cover
    // settings offsets 36 to 51.
    wallet.flags |= 0x0001;
    wallet.settingsBytes.push_back({36, std::vector<uint8_t>(hash, hash + 16)});
}

// One cryptor serves all fixtures. Its key is set up on the first call only and depends on
// kFixturePassword alone, not on the wallet's version, so sealed card parts and embedded files of
// different formats share it.
Cryptor& walletCryptor()
{
    static Cryptor cryptor;
    static const bool keyed = [] {
        cryptor.setPassword(kFixturePassword);
        cryptor.setEncryptionType(kEncryptionTypeAes);
        return true;
    }();
    EXPECT_TRUE(keyed);
    return cryptor;
}

// Encrypts one run of bytes and returns it with the cipher's padding. The result is always longer
// than the input, by 1 to 16 bytes.
std::vector<uint8_t> encrypted(const std::vector<uint8_t>& plain)
{
    // A spare block of 16 bytes leaves room for the longest padding; the surplus is cut off after
    // encrypting.
    std::vector<uint8_t> out(plain.size() + 16);
    EXPECT_TRUE(walletCryptor().encrypt(plain.data(), out.data(), int64_t(plain.size()), int64_t(out.size())));
    // The length goes up to the next multiple of 16, and by a whole block when it is one already:
    // 40 bytes become 48, and 48 become 64.
    out.resize(plain.size() + 16 - plain.size() % 16);
    return out;
}

// The protected part of a card as the file stores it: the plain words from the random block to
// the end marker, whose length word is padded so that the cipher's padding fills whole blocks,
// encrypted as one run.
std::vector<uint16_t> sealed(const RecordWords& part)
{
    // The first word of a RecordWords stands before the fields and is no part of the sealed run,
    // so it is dropped. The last word must be the end marker's length, which means that the part
    // has to be closed with endMarker().
    std::vector<uint16_t> plain = part.words();
    plain.erase(plain.begin());
    // Counted in 16-bit words, 8 to a cipher block. With 20 plain words the padding is 4 and the
    // marker's length word becomes 5, itself included; the 40 bytes encrypt to 48, which are 24
    // words, just the 20 and the 4. With 24 plain words the padding is a full 8, never 0.
    const size_t padding = 8 - plain.size() % 8;
    plain.back() = uint16_t(padding + 1);
    std::vector<uint8_t> bytes;
    // Words go out low byte first and are put together the same way after encrypting. The cipher's
    // length is a multiple of 16, so the loop that reads bytes in pairs never runs past the end.
    for (uint16_t w : plain)
        bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
    const std::vector<uint8_t> cipher = encrypted(bytes);
    std::vector<uint16_t> words;
    for (size_t i = 0; i < cipher.size(); i += 2)
        words.push_back(uint16_t(cipher[i] | cipher[i + 1] << 8));
    return words;
}

// Eight fixed words, one cipher block, so that a fixture has the same bytes in every run. Format 8
// keeps them in field 0xC00A and format 9 in 0xC015. Their value never reaches a comparison,
// because comparableFields leaves the random block out.
std::vector<uint16_t> randomBlock() { return {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888}; }

// Upgrades the file in place. Passing a list makes the upgrader go on after a card it cannot
// convert, so one run reports all such names, and each of them fails the test. The ASSERT lines
// leave only this helper; the calling test carries on and fails at its next steps.
void upgradeWithPassword(const std::wstring& path)
{
    WalletUpgrader upgrader(nullptr, 13);
    ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
    ASSERT_EQ(upgrader.providePassword(kFixturePassword), RESULT_OK);
    WalletUpgrader::CardNameList failed;
    ASSERT_EQ(upgrader.upgrade(&failed), RESULT_OK);
    for (const std::wstring& name : failed)
        ADD_FAILURE() << "card not upgraded: " << narrowed(name);
}

// The version is checked before the password is given, so a file that was never replaced shows up
// as a wrong version and not as a password error.
void openUpgraded(Wallet& wallet, const std::wstring& path)
{
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    ASSERT_EQ(wallet.getDatabaseVersion(), 13u);
    ASSERT_EQ(wallet.providePassword(kFixturePassword), RESULT_OK);
}

// The card's fields for comparison, after its embedded file in the slot was checked and its
// section number (the new file's) dropped.
std::vector<uint16_t> fieldsWithFile(Wallet& wallet, DDCardRec& card, int slot, const std::vector<uint8_t>& bytes)
{
    // The file is read first and its section field deleted afterwards, since a hand-written record
    // cannot know the number the new file gave out. The caller's card is changed by this and no
    // longer has the field.
    EXPECT_EQ(card.GetFileState(slot), DDCardRec::FILE_EMBEDDED);
    EXPECT_EQ(embeddedFile(wallet, card, slot), bytes);
    EXPECT_EQ(card.DeleteField(DDCardRec::sectionFieldOf(slot)), 0u);
    return comparableFields(card);
}

// Brings a hand-written record into the form comparableFields returns: without the leading word,
// from the first field to the end marker with its length of 1.
std::vector<uint16_t> fieldsIn(const RecordWords& record)
{
    const std::vector<uint16_t> words = record.words();
    return std::vector<uint16_t>(words.begin() + 1, words.end());
}

// A bitmap without a file header: 40 bytes of header, 256 palette entries of 4 bytes and two rows
// of pixels, 1072 bytes in all. A row of 2 one-byte pixels is filled up to 4 bytes, which makes 8
// for both rows.
std::vector<uint8_t> packedBitmap8()
{
    std::vector<uint8_t> bitmap(40 + 256 * 4 + 8, 0);
    bitmap[0] = 40; // header size
    bitmap[4] = 2;  // width
    bitmap[8] = 2;  // height
    bitmap[12] = 1; // planes
    bitmap[14] = 8; // bits per pixel; colours used (offset 32) 0: all 256
    // Palette and pixels hold the low byte of their own offset, so a block that is moved by a few
    // bytes or cut short does not compare equal.
    for (size_t i = 40; i < bitmap.size(); ++i)
        bitmap[i] = uint8_t(i);
    return bitmap;
}

} // namespace

// Format 8 numbers its card fields from 0x0B, format 13 from 0x16, so the expected records have
// them 0x0B higher: 0x800B becomes 0x8016 and 0x800C becomes 0x8017. The three cards add a
// repeated field, a packed bitmap with its colour and icon fields outside the new places, and a
// number kept as text.
TEST(UpgradeFixture, Version8)
{
    // The text has to be there before the upgrade runs, because the category without a name takes
    // it for its default card type, 23.
    TestPlatform::texts()[L"IDS_CT_WEBSITE"] = L"Web Site";
    WalletFixture wallets;
    WalletDescription wallet(8);
    protectWithPassword(wallet);
    // The second id needs more than 32 bits. Cut to 32 it would be 0x20, and the lookup by the
    // full id further down would fail. Its child checks that the tree survives along with the ids.
    wallet.categories = {
        {.name = u"Finance", .id = 0x10, .defaultCardType = 1},
        {.name = u"", .id = 0x100000020ull, .defaultCardType = 23, .children = {{.name = u"Shops", .id = 0x30}}}};
    // In these fixtures the delimiter's value is 4 where a sealed part follows and 0 where the
    // rest of the card is plain. Fields before the delimiter are stored unencrypted in both cases.
    wallet.cards = {
        RecordWords()
            .int64Field(0xA001, 0x10)
            .text(0x8002, u"Bank login")
            .shortField(0x0003, 4)
            .int64Field(0xA006, 0x101)
            .delimiter(0x1009, 4)
            .raw(sealed(RecordWords()
                            .binary(0xC00A, randomBlock())
                            .text(0x800B, u"bank.example")
                            .text(0x800C, u"ana")
                            .text(0x800C, u"not this one")
                            .text(0x8064, u"PIN in the safe")
                            .endMarker())),
        RecordWords()
            .int64Field(0xA001, 0x30)
            .text(0x8002, u"Face")
            .shortField(0x0003, 20)
            .shortField(0x0004, kFirstFileSection)
            .text(0x8004, u"face.bmp")
            .int64Field(0xA006, 0x102)
            .delimiter(0x1009, 4)
            .raw(sealed(RecordWords()
                            .binary(0xC00A, randomBlock())
                            .text(0x800B, u"me")
                            .longField(0x4067, 0x00336699)
                            .shortField(0x0069, 0x0048)
                            .endMarker())),
        RecordWords()
            .int64Field(0xA001, 0x10)
            .text(0x8002, u"Memo")
            .shortField(0x0003, 2)
            .int64Field(0xA006, 0x103)
            .delimiter(0x1009, 4)
            .raw(sealed(
                RecordWords().binary(0xC00A, randomBlock()).text(0x800B, u"body").text(0x800E, u"10").endMarker())),
    };
    const std::vector<uint8_t> bitmap = packedBitmap8();
    // The section holds the bitmap as it is, unencrypted, although the rest of the Face card is
    // sealed.
    wallet.byteSections = {bitmap};
    const std::wstring path = wallets.write("v8.wlt", wallet);

    upgradeWithPassword(path);
    Wallet upgraded(13);
    openUpgraded(upgraded, path);

    // The nameless category is named after its default card type.
    Category* web = nullptr;
    ASSERT_EQ(upgraded.getCategory(0x100000020ull, web), RESULT_OK);
    EXPECT_EQ(web->getName(), L"Web Site");
    Category* shops = nullptr;
    ASSERT_EQ(upgraded.getCategory(0x30, shops), RESULT_OK);
    // Pointers are compared, not ids: the parent has to be the very object that the wallet
    // returned for the other lookup.
    EXPECT_EQ(shops->getParent(), web);

    DDCardRec card;
    readCard(upgraded, 0x10, L"Bank login", card);
    // Field 0x800C occurs twice in the old card and the first one wins, so "not this one" must be
    // missing. The card id 0x101 is not compared, and the text in 0x8064 keeps its number.
    EXPECT_EQ(comparableFields(card), fieldsIn(RecordWords()
                                                   .int64Field(0xA001, 0x10)
                                                   .text(0x8002, u"Bank login")
                                                   .shortField(0x0003, 4)
                                                   .delimiter(0x1014, 0)
                                                   .text(0x8016, u"bank.example")
                                                   .text(0x8017, u"ana")
                                                   .text(0x8064, u"PIN in the safe")
                                                   .endMarker()));

    // The packed bitmap became a BMP file whose pixels start after header and palette.
    std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0};
    // 1072 and the 14 bytes of the file header make 1086, or 0x043E, so bytes 2 and 3 become 0x3E
    // and 0x04 and the upper two stay zero. The pixel offset written above is 0x0436, or 1078: 14
    // + 40 + 1024.
    const uint32_t size = uint32_t(bitmap.size() + 14);
    bmp[2] = uint8_t(size);
    bmp[3] = uint8_t(size >> 8);
    bmp.insert(bmp.end(), bitmap.begin(), bitmap.end());
    readCard(upgraded, 0x30, L"Face", card);
    // Two fields change both number and side: 0x4067 and 0x0069 come out of the sealed part and
    // stand as 0x4009 and 0x000B before the delimiter. The section field 0x0004 is absent because
    // fieldsWithFile has checked and removed it.
    EXPECT_EQ(fieldsWithFile(upgraded, card, DDCardRec::SLOT_PICTURE, bmp), fieldsIn(RecordWords()
                                                                                         .int64Field(0xA001, 0x30)
                                                                                         .text(0x8002, u"Face")
                                                                                         .shortField(0x0003, 20)
                                                                                         .text(0x8004, u"face.bmp")
                                                                                         .longField(0x4009, 0x00336699)
                                                                                         .shortField(0x000B, 0x0048)
                                                                                         .delimiter(0x1014, 0)
                                                                                         .text(0x8016, u"me")
                                                                                         .endMarker()));

    readCard(upgraded, 0x10, L"Memo", card);
    // The shift by 0x0B takes text field 0x800E to number 0x19, where the new format has a short
    // field. The text "10" therefore has to arrive as the number 10 in 0x0019, with no text field
    // left over.
    EXPECT_EQ(comparableFields(card), fieldsIn(RecordWords()
                                                   .int64Field(0xA001, 0x10)
                                                   .text(0x8002, u"Memo")
                                                   .shortField(0x0003, 2)
                                                   .delimiter(0x1014, 0)
                                                   .text(0x8016, u"body")
                                                   .shortField(0x0019, 10)
                                                   .endMarker()));
}

// Format 9 already has the card fields at their new numbers, so nothing is shifted here. What
// changes is the attachment: an embedded one is decrypted and stored again, while a mere path
// becomes an ordinary text field.
TEST(UpgradeFixture, Version9)
{
    WalletFixture wallets;
    WalletDescription wallet(9);
    protectWithPassword(wallet);
    wallet.categories = {{.name = u"Home", .id = 0x55}};
    // Both cards have text field 0x8005, but only the first has short field 0x0005 with a section
    // number. That alone tells an embedded file from a link.
    wallet.cards = {
        RecordWords()
            .int64Field(0xA001, 0x55)
            .text(0x8002, u"Insurance")
            .shortField(0x0003, 14)
            .shortField(0x0005, kFirstFileSection)
            .text(0x8005, u"policy.pdf")
            .int64Field(0xA006, 0x201)
            .delimiter(0x1014, 4)
            .raw(sealed(RecordWords()
                            .binary(0xC015, randomBlock())
                            .text(0x8016, u"Acme")
                            .text(0x8064, u"call first")
                            .shortField(0x00B0, 4)
                            .endMarker())),
        RecordWords()
            .int64Field(0xA001, 0x55)
            .text(0x8002, u"Old link")
            .shortField(0x0003, 23)
            .text(0x8005, u"C:/docs/x.txt")
            .int64Field(0xA006, 0x202)
            .delimiter(0x1014, 4)
            .raw(sealed(RecordWords().binary(0xC015, randomBlock()).text(0x8016, u"site").endMarker())),
    };
    // An embedded file of format 9: a random block and the data, encrypted as one run.
    std::vector<uint8_t> policy(3000);
    // The data repeats only after 256 bytes, so bytes lost at the front or a small shift would
    // show.
    for (size_t i = 0; i < policy.size(); ++i)
        policy[i] = uint8_t(i * 13);
    // These 16 bytes stand before the data and must not come out with it. Run and padding are 3016
    // and 8 bytes, 3024 in the section, of which the upgrader has to return just the 3000 in the
    // middle.
    std::vector<uint8_t> run(16, 0xA5);
    run.insert(run.end(), policy.begin(), policy.end());
    wallet.byteSections = {encrypted(run)};
    const std::wstring path = wallets.write("v9.wlt", wallet);

    upgradeWithPassword(path);
    Wallet upgraded(13);
    openUpgraded(upgraded, path);

    DDCardRec card;
    readCard(upgraded, 0x55, L"Insurance", card);
    // The expected record has no 0x00B0: the old card holds that short field without a text field
    // it could belong to, and the conversion drops it.
    EXPECT_EQ(fieldsWithFile(upgraded, card, DDCardRec::SLOT_ATTACHMENT, policy),
              fieldsIn(RecordWords()
                           .int64Field(0xA001, 0x55)
                           .text(0x8002, u"Insurance")
                           .shortField(0x0003, 14)
                           .text(0x8005, u"policy.pdf")
                           .delimiter(0x1014, 0)
                           .text(0x8016, u"Acme")
                           .text(0x8064, u"call first")
                           .endMarker()));

    readCard(upgraded, 0x55, L"Old link", card);
    // The link moves to 0x801C, the field this card type has free. Its type and its label are
    // found by adding 0x96 to the field's number: 0x1C + 0x96 = 0xB2, hence short field 0x00B2
    // with type 2 and text field 0x80B2 with the label.
    EXPECT_EQ(comparableFields(card), fieldsIn(RecordWords()
                                                   .int64Field(0xA001, 0x55)
                                                   .text(0x8002, u"Old link")
                                                   .shortField(0x0003, 23)
                                                   .delimiter(0x1014, 0)
                                                   .text(0x8016, u"site")
                                                   .text(0x801C, u"C:/docs/x.txt")
                                                   .shortField(0x00B2, 2)
                                                   .text(0x80B2, u"Attachment Link")
                                                   .endMarker()));
}

namespace {

// The id of the upgraded wallet's category with the name (searched through the whole tree).
uint64_t categoryNamed(Wallet& wallet, const wchar_t* name)
{
    // Stays null when the search fails, so the function returns 0 and the test goes on to fail in
    // its comparisons and does not follow a null pointer.
    Category* category = nullptr;
    EXPECT_EQ(wallet.findCategory(name, category), RESULT_OK) << narrowed(name);
    return category ? category->getId() : 0;
}

// A failed call leaves 0, which no caller expects, so the count check fails as well.
uint64_t cardCount(Wallet& wallet)
{
    uint64_t count = 0;
    EXPECT_EQ(wallet.getCardCount(count), RESULT_OK);
    return count;
}

} // namespace

// Format 1 cards are all plain, know their category by index and have no ids. The fixture covers
// both card lists, an index that fits no category, a linked picture and attachment, and an
// embedded bitmap with the oldest header.
TEST(UpgradeFixture, Version1)
{
    WalletFixture wallets;
    WalletDescription wallet(1);
    protectWithPassword(wallet);
    // Short field 0x0001 of a card holds one of these oldIndex values: Door has 2 and goes to
    // Keys, Gym has 1 and goes to Cards, and Lost has 9, which neither category uses.
    wallet.categories = {{.name = u"Cards", .oldIndex = 1},
                         {.name = u"Keys", .oldIndex = 2, .defaultCardType = 4, .flag = true}};
    // Format 1: no card ids, card fields from number 10, picture and attachment texts at 107 and
    // 101, the icon at 102, bookkeeping fields 7 and 0x4006.
    wallet.cards = {
        RecordWords()
            .shortField(0x0001, 2)
            .text(0x8002, u"Door")
            .shortField(0x0003, 4)
            .shortField(0x0007, 0)
            .longField(0x4006, 5)
            .delimiter(0x1009, 0)
            .text(0x800A, u"front door")
            .text(0x800B, u"4711")
            .text(0x8065, u"/keys/receipt.pdf")
            .shortField(0x0066, 7)
            .text(0x806B, u"door.jpg")
            .endMarker(),
        RecordWords()
            .shortField(0x0001, 9)
            .text(0x8002, u"Lost")
            .shortField(0x0003, 2)
            .delimiter(0x1009, 0)
            .text(0x800A, u"no category of this index")
            .endMarker(),
    };
    // The wallet has a second list of cards beside the first. Its card must end up in the same
    // upgraded wallet as the others.
    wallet.secondCards = {
        RecordWords()
            .shortField(0x0001, 1)
            .text(0x8002, u"Gym")
            .shortField(0x0003, 11)
            .shortField(0x0004, kFirstFileSection)
            .delimiter(0x1009, 0)
            .text(0x800A, u"Fit Inc")
            .text(0x806B, u"gym.bmp")
            .endMarker(),
    };
    // A one-bit bitmap with the 12-byte header of the oldest bitmaps: two three-byte colours.
    std::vector<uint8_t> bitmap = {12, 0, 0, 0, 8, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0};
    wallet.byteSections = {bitmap};
    const std::wstring path = wallets.write("v1.wlt", wallet);

    upgradeWithPassword(path);
    Wallet upgraded(13);
    openUpgraded(upgraded, path);
    // The old categories have an index and no id, so the new ids are not known beforehand. They
    // are looked up by name and then used in the expected records.
    const uint64_t cards = categoryNamed(upgraded, L"Cards");
    const uint64_t keys = categoryNamed(upgraded, L"Keys");
    // Two cards from the first list and one from the second; Lost counts too, since it is moved
    // and not dropped.
    EXPECT_EQ(cardCount(upgraded), 3u);

    DDCardRec card;
    readCard(upgraded, keys, L"Door", card);
    // The old card had no id, so the upgrade has to make one. Only that it is not zero can be
    // checked, as its value differs from run to run.
    EXPECT_NE(card.LongLongFieldValue(DDCardRec::CARD_ID), 0u);
    // Here the first card field is 0x800A, so the shift is 0x0C. The linked picture remains a
    // path, in 0x8004, while the linked attachment turns into text in 0x801E with type and label
    // at 0x1E + 0x96 = 0xB4. The icon moves from 0x0066 to 0x0008, and fields 7 and 0x4006 are
    // gone.
    EXPECT_EQ(comparableFields(card), fieldsIn(RecordWords()
                                                   .int64Field(0xA001, keys)
                                                   .text(0x8002, u"Door")
                                                   .shortField(0x0003, 4)
                                                   .text(0x8004, u"door.jpg")
                                                   .shortField(0x0008, 7)
                                                   .delimiter(0x1014, 0)
                                                   .text(0x8016, u"front door")
                                                   .text(0x8017, u"4711")
                                                   .text(0x801E, u"/keys/receipt.pdf")
                                                   .shortField(0x00B4, 2)
                                                   .text(0x80B4, u"Attachment Link")
                                                   .endMarker()));

    // A card whose category index names no category goes to the first category.
    readCard(upgraded, cards, L"Lost", card);
    EXPECT_EQ(recordText(card, 0x8016), L"no category of this index");

    // The bitmap has 22 bytes: 12 of header, 6 of colours and one row of 4. With the 14-byte file
    // header that makes 36, which fits in one byte, and the pixels start at 14 + 12 + 6 = 32.
    std::vector<uint8_t> bmp = {'B', 'M', uint8_t(bitmap.size() + 14), 0, 0, 0, 0, 0, 0, 0, 14 + 12 + 6, 0, 0, 0};
    bmp.insert(bmp.end(), bitmap.begin(), bitmap.end());
    readCard(upgraded, cards, L"Gym", card);
    EXPECT_EQ(fieldsWithFile(upgraded, card, DDCardRec::SLOT_PICTURE, bmp), fieldsIn(RecordWords()
                                                                                         .int64Field(0xA001, cards)
                                                                                         .text(0x8002, u"Gym")
                                                                                         .shortField(0x0003, 11)
                                                                                         .text(0x8004, u"gym.bmp")
                                                                                         .delimiter(0x1014, 0)
                                                                                         .text(0x8016, u"Fit Inc")
                                                                                         .endMarker()));
}

// Format 4 still finds categories by index but has card ids and sealed parts. Its sealed part
// starts directly with the first card field, 0x800A, without a random block. One card is marked so
// that the upgrade leaves it out.
TEST(UpgradeFixture, Version4)
{
    TestPlatform::texts()[L"IDS_CT_WEBSITE"] = L"Web Site";
    WalletFixture wallets;
    WalletDescription wallet(4);
    protectWithPassword(wallet);
    // The first category has neither name nor id, so the upgrade must both name it after card type
    // 23 and give it an id. The second brings a template name along.
    wallet.categories = {{.name = u"", .oldIndex = 1, .defaultCardType = 23},
                         {.name = u"Bank", .oldIndex = 2, .defaultCardType = 1, .templateName = u"Checking"}};
    wallet.cards = {
        RecordWords()
            .shortField(0x0001, 2)
            .text(0x8002, u"Savings")
            .shortField(0x0003, 1)
            .int64Field(0xA006, 0x77)
            .delimiter(0x1009, 4)
            .raw(sealed(RecordWords()
                            .text(0x800A, u"First Bank")
                            .text(0x800A, u"not this one")
                            .text(0x8064, u"branch 12")
                            .endMarker())),
        // Marked in short field 7: the newer formats do not keep it.
        RecordWords()
            .shortField(0x0001, 1)
            .text(0x8002, u"Hidden")
            .shortField(0x0003, 23)
            .shortField(0x0007, 4)
            .int64Field(0xA006, 0x78)
            .delimiter(0x1009, 0)
            .endMarker(),
    };
    const std::wstring path = wallets.write("v4.wlt", wallet);

    upgradeWithPassword(path);
    Wallet upgraded(13);
    openUpgraded(upgraded, path);
    const uint64_t bank = categoryNamed(upgraded, L"Bank");
    // Called for its check alone: it fails the test when no category got the name from the text
    // table. The id is not needed.
    categoryNamed(upgraded, L"Web Site");
    Category* category = nullptr;
    ASSERT_EQ(upgraded.getCategory(bank, category), RESULT_OK);
    EXPECT_EQ(category->getDefaultTemplateName(), L"Checking");
    // Only Savings is left. The marked card is dropped silently: had it been put on the list of
    // failed cards, upgradeWithPassword would have failed the test.
    EXPECT_EQ(cardCount(upgraded), 1u);

    DDCardRec card;
    readCard(upgraded, bank, L"Savings", card);
    // As with format 8, the first of two equal fields is kept. The old 0x800A becomes 0x8016, a
    // shift of 0x0C as in format 1.
    EXPECT_EQ(comparableFields(card), fieldsIn(RecordWords()
                                                   .int64Field(0xA001, bank)
                                                   .text(0x8002, u"Savings")
                                                   .shortField(0x0003, 1)
                                                   .delimiter(0x1014, 0)
                                                   .text(0x8016, u"First Bank")
                                                   .text(0x8064, u"branch 12")
                                                   .endMarker()));
}

// Format 6 has a category tree like the later formats, yet its cards still name the category in
// short field 0x0001. Their fields start at 0x0B, as in format 8, although the cards here have no
// sealed part.
TEST(UpgradeFixture, Version6)
{
    WalletFixture wallets;
    WalletDescription wallet(6);
    protectWithPassword(wallet);
    // Format 6 keeps the category document, with 16-bit category numbers for ids.
    wallet.categories = {{.name = u"Home", .id = 5, .children = {{.name = u"Garage", .id = 6}}}};
    // Short field 7 is 0 on the card that stays and 4 | 1 = 5 on the one that goes. Together with
    // the plain 4 in the format 4 fixture this shows that a single bit decides, not the whole
    // value.
    wallet.cards = {
        RecordWords()
            .shortField(0x0001, 6)
            .text(0x8002, u"Car")
            .shortField(0x0003, 6)
            .shortField(0x0007, 0)
            .int64Field(0xA006, 0x91)
            .delimiter(0x1009, 0)
            .text(0x800B, u"2019")
            .text(0x800C, u"Volvo")
            .shortField(0x0066, 9)
            .endMarker(),
        RecordWords()
            .shortField(0x0001, 5)
            .text(0x8002, u"Gone")
            .shortField(0x0003, 4)
            .shortField(0x0007, 4 | 1)
            .int64Field(0xA006, 0x92)
            .delimiter(0x1009, 0)
            .endMarker(),
    };
    const std::wstring path = wallets.write("v6.wlt", wallet);

    upgradeWithPassword(path);
    Wallet upgraded(13);
    openUpgraded(upgraded, path);
    // Looked up by name, so the test does not depend on whether the upgrade keeps the old numbers
    // 5 and 6 as ids. It only asks that tree and cards agree on the new ones.
    const uint64_t home = categoryNamed(upgraded, L"Home");
    const uint64_t garage = categoryNamed(upgraded, L"Garage");
    Category* category = nullptr;
    ASSERT_EQ(upgraded.getCategory(garage, category), RESULT_OK);
    // Must end the test when there is no parent, because the next line reads the parent's id.
    ASSERT_NE(category->getParent(), nullptr);
    EXPECT_EQ(category->getParent()->getId(), home);
    EXPECT_EQ(cardCount(upgraded), 1u);

    DDCardRec card;
    readCard(upgraded, garage, L"Car", card);
    // The icon comes from behind the delimiter to 0x0008 before it, and short field 7 is not
    // carried over even when it is 0.
    EXPECT_EQ(comparableFields(card), fieldsIn(RecordWords()
                                                   .int64Field(0xA001, garage)
                                                   .text(0x8002, u"Car")
                                                   .shortField(0x0003, 6)
                                                   .shortField(0x0008, 9)
                                                   .delimiter(0x1014, 0)
                                                   .text(0x8016, u"2019")
                                                   .text(0x8017, u"Volvo")
                                                   .endMarker()));
}
