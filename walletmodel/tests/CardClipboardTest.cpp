/*
 * Copies cards to the system clipboard with CardClipboard and pastes them into a wallet, then
 * checks the result both in the model objects and in the wallet file itself. A card crosses over
 * as a checked binary record, with its picture, its attachment and a plain text form beside it as
 * separate clipboard formats. The clipboard is shared by the whole process, so the fixture clears
 * it before a test starts, and a test has to fill it before it pastes. Refused pastes are checked
 * against the file's commit counter, which must not move.
 */
#include "ModelTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardPasteboardTypes.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ClipboardCardRecord.h"
#include "walletmodel/gui/CardClipboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using DBWallet::DDCardRec;

// The commit counter in the header of a wallet file, read from the file's bytes.
uint32_t commitCounter(const QString& path)
{
    // A file that cannot be opened gives 0, so a comparison against an earlier count taken from a
    // written wallet would show it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(512);
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.constData()) + 160;
    // The counter is put together lowest byte first, whatever the byte order of the host: bytes 02
    // 01 00 00 give 0x00000102, which is 258.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Byte i is seed + 13 * i cut to eight bits, so 'p' (112) starts 112, 125, 138. As 13 is odd, 256
// bytes run through all byte values, zero included, and a copy that stopped at a zero byte would
// fail the comparison. Different seeds keep the picture and the attachment apart.
QByteArray sampleBytes(int size, char seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(seed + i * 13));
    return bytes;
}

// A record laid out by hand: word 0 counts the words, the fields follow.
std::vector<uint16_t> record(std::initializer_list<uint16_t> fields)
{
    // The count includes word 0 itself, hence the + 1: record({0x0003, 17}) gives the three words
    // 3, 0x0003, 17.
    std::vector<uint16_t> words{uint16_t(fields.size() + 1)};
    words.insert(words.end(), fields);
    return words;
}

// Writes the low byte of a word first on any host, so 0xA006 becomes the bytes 06 A0.
QByteArray littleEndian(const std::vector<uint16_t>& words)
{
    QByteArray bytes;
    for (uint16_t word : words) {
        bytes.append(char(word & 0xFF));
        bytes.append(char(word >> 8));
    }
    return bytes;
}

class CardClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process, and the clipboard needs it. The fixture
        // makes its own just when the test runner has not created one already.
        if (!QCoreApplication::instance())
            application = std::make_unique<QGuiApplication>(argc, argv);
        clipboard()->clear();
    }
    void TearDown() override
    {
        // Runs while the fixture's application still exists; the unique_ptr destroys it later,
        // together with the fixture.
        if (application)
            clipboard()->clear();
    }

    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }

    // Puts data on the clipboard as another program might.
    static void putOnClipboard(const QByteArray& cardBytes, const QByteArray& picture = {})
    {
        auto* data = new QMimeData;
        data->setData(kCardObjectPboardType, cardBytes);
        // Tests for null, not for empty: the default argument leaves the picture format off the
        // clipboard, while an empty but non-null array would still be offered as a picture.
        if (!picture.isNull())
            data->setData(kCardImagePboardType, picture);
        // The clipboard takes ownership of the QMimeData and drops what it held before, so data
        // must not be deleted here and no format from an earlier call remains.
        clipboard()->setMimeData(data);
    }

    // What the engine finds in the file for one card. A picture or attachment that cannot be read
    // stays empty and so fails the comparison with the expected bytes.
    struct StoredCard {
        uint64_t parentId = 0;
        QString name, number, pin;
        QByteArray picture, attachment;
    };
    // Reads through the engine and not through the model, so that cached model objects cannot hide
    // a value that was not written. The callers first let their OpenWallet go out of scope, which
    // leaves the file to the engine.
    static StoredCard readStored(const QString& path, uint64_t cardId)
    {
        StoredCard stored;
        EngineWallet engine(path);
        DDCardRec card;
        engine.readCard(cardId, card);
        stored.parentId = card.LongLongFieldValue(DDCardRec::PARENT_ID);
        wchar_t text[64] = {};
        card.GetCharField(DDCardRec::NAME, text, 64);
        stored.name = QString::fromWCharArray(text);
        card.GetCharField(0x8016, text, 64);
        stored.number = QString::fromWCharArray(text);
        card.GetCharField(0x8017, text, 64);
        stored.pin = QString::fromWCharArray(text);
        for (auto [slot, bytes] : {std::pair{DDCardRec::SLOT_PICTURE, &stored.picture},
                                   std::pair{DDCardRec::SLOT_ATTACHMENT, &stored.attachment}}) {
            // Declared inside the loop so that the attachment is read into a fresh buffer and not
            // into the one that held the picture.
            DBWallet::EmbeddedFileBuffer file;
            // QByteArray makes a deep copy here, which is needed because the buffer is gone at the
            // end of this turn of the loop.
            if (card.ReadEmbeddedFile(engine.wallet, slot, file, true) == DBWallet::RESULT_OK)
                *bytes = QByteArray(reinterpret_cast<const char*>(file.payload()), file.length());
        }
        return stored;
    }

    // QGuiApplication keeps referring to argc and argv for as long as it lives. They are therefore
    // members, and stand before the application so that they are destroyed after it.
    int argc = 1;
    char name[20] = "walletmodel_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
    WalletFolder folder;
};

// The source wallet is closed before the clipboard is looked at, and the target is opened later
// still. The paste can thus succeed only if the clipboard holds the card and both files by itself,
// without going back to the source.
TEST_F(CardClipboardTest, CardWithItsFilesTravelsToAnotherWallet)
{
    const QString source = folder.file("source.wlt");
    const QByteArray picture = sampleBytes(2500, 'p');
    const QByteArray contract = sampleBytes(900, 'c');
    {
        // The enclosing block closes the file, which flushes its bytes before the wallet reads
        // them by path further down.
        QFile file(folder.file("contract.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contract);
    }
    uint64_t cardId = 0;
    {
        OpenWallet a(source);
        ASSERT_TRUE(a.file.loadCategories());
        std::shared_ptr<CategoryObject> category;
        std::shared_ptr<CardObject> card;
        ASSERT_TRUE(a.file.addNewCategoryWithName("Cards", kNewId, nullptr, &category));
        ASSERT_TRUE(a.file.addNewCardWithName("Visa", kNewId, CardTemplate(17u), category.get(), &card));
        cardId = card->objectid();
        ASSERT_TRUE(a.file.updateCardFieldValue(cardId, 0x8016, "4111"));
        ASSERT_TRUE(a.file.updateCardFieldValue(cardId, 0x8017, "1234"));
        ASSERT_TRUE(a.file.updateCardEmbedPictureData(cardId, picture, "front.png"));
        ASSERT_TRUE(a.file.updateCardWithAttachment(cardId, CardAttachment(folder.file("contract.pdf"), false)));
        ASSERT_TRUE(CardClipboard(a.file).copyCardToPasteboard(cardId));
    }
    EXPECT_TRUE(CardClipboard::pasteboardContainsCard());
    const QMimeData* data = clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(kCardImagePboardType), picture);
    EXPECT_EQ(data->data(kCardAttachPboardType), contract);
    // The record travels plain, without its place in the source wallet.
    std::vector<uint16_t> words;
    ASSERT_TRUE(ClipboardCardRecord::fromBytes(data->data(kCardObjectPboardType), words));
    DDCardRec copied;
    // DupRecord answers 0 for success. The record has to load here before the field checks below
    // mean anything.
    ASSERT_EQ(copied.DupRecord(words.data()), 0u);
    EXPECT_FALSE(copied.IsEncrypted());
    // FindField gives 0 for a field that is absent. A parent or section number has a meaning only
    // inside the wallet it came from; in another wallet it would point at something unrelated. The
    // two files travel in formats of their own instead.
    for (uint16_t field : {DDCardRec::PARENT_ID, DDCardRec::PICTURE_SECTION, DDCardRec::ATTACHMENT_SECTION})
        EXPECT_EQ(copied.FindField(field), 0u) << std::hex << field;

    const QString target = folder.file("target.wlt");
    uint64_t importedId = 0, firstId = 0, secondId = 0;
    {
        OpenWallet b(target);
        ASSERT_TRUE(b.file.loadCategories());
        std::shared_ptr<CategoryObject> imported;
        ASSERT_TRUE(b.file.addNewCategoryWithName("Imported", kNewId, nullptr, &imported));
        importedId = imported->objectid();
        std::shared_ptr<CardObject> first, second;
        ASSERT_TRUE(CardClipboard(b.file).pasteFromPasteboardToCategory(importedId, &first));
        ASSERT_TRUE(first);
        firstId = first->objectid();
        EXPECT_EQ(firstId, cardId) << "an identifier free in the target is kept";
        EXPECT_EQ(first->name(), "Visa");
        // Pasting leaves the clipboard as it was, so the same data goes in a second time. Now the
        // identifier and the name are both in use, and the copy must get others.
        ASSERT_TRUE(CardClipboard(b.file).pasteFromPasteboardToCategory(importedId, &second));
        secondId = second->objectid();
        EXPECT_NE(secondId, cardId) << "a taken identifier is replaced";
        EXPECT_NE(second->name(), "Visa");
        EXPECT_TRUE(second->name().startsWith("Visa")) << second->name().toStdString();
        // The second name is taken from the pasted object, because the test fixes only that it
        // starts with "Visa" and differs from it, not how it is made different.
        EXPECT_EQ(describeTree(b.file.categories()),
                  (QStringList{"category Imported", "  card Visa (17)", "  card " + second->name() + " (17)"}));
        EXPECT_TRUE(b.errors.reports.empty());
    }
    // Wallet b is closed by now, so this reads what reached the file. Both cards must hold the
    // complete files, the one with the replaced identifier too.
    for (uint64_t id : {firstId, secondId}) {
        const StoredCard stored = readStored(target, id);
        EXPECT_EQ(stored.parentId, importedId);
        EXPECT_EQ(stored.number, "4111");
        EXPECT_EQ(stored.pin, "1234");
        EXPECT_EQ(stored.picture, picture);
        EXPECT_EQ(stored.attachment, contract);
    }
    EXPECT_EQ(readStored(source, cardId).picture, picture) << "the source card is untouched";
}

// Traces how the text is built: label, colon, two spaces and value, with \r\n between the parts,
// then the notes under a heading of their own with their line ends kept as typed.
TEST_F(CardClipboardTest, TheFieldsTravelAsPlainText)
{
    OpenWallet open(folder.file("text.wlt"));
    ASSERT_TRUE(open.file.loadCategories());
    std::shared_ptr<CategoryObject> category;
    std::shared_ptr<CardObject> card, empty;
    ASSERT_TRUE(open.file.addNewCategoryWithName("Cards", kNewId, nullptr, &category));
    ASSERT_TRUE(open.file.addNewCardWithName("Bank", kNewId, CardTemplate(17u), category.get(), &card));
    ASSERT_TRUE(open.file.addNewCardWithName("Empty", kNewId, CardTemplate(17u), category.get(), &empty));
    const uint64_t id = card->objectid();
    ASSERT_TRUE(open.file.updateCardFieldValue(id, 0x8016, "4111"));
    ASSERT_TRUE(open.file.updateCardFieldLabel(id, 0x8016, "Number"));
    ASSERT_TRUE(open.file.updateCardFieldValue(id, 0x8017, "1234"));
    // This label already ends in a colon and must not get a second one: the expected line is "PIN:
    // 1234".
    ASSERT_TRUE(open.file.updateCardFieldLabel(id, 0x8017, "PIN:"));
    // A label without a value yields no line, so "Unused" does not occur in the expected text.
    ASSERT_TRUE(open.file.updateCardFieldLabel(id, 0x8018, "Unused"));
    ASSERT_TRUE(open.file.updateCardNotes(id, "first\nsecond"));

    const QString expected = "Number:  4111\r\nPIN:  1234\r\nNotes:\r\nfirst\nsecond";
    EXPECT_EQ(open.file.getTextFromAllFields(id), expected);
    ASSERT_TRUE(CardClipboard(open.file).copyCardToPasteboard(id));
    EXPECT_EQ(clipboard()->mimeData()->text(), expected);

    // A card with neither fields nor notes puts no text beside the record.
    EXPECT_EQ(open.file.getTextFromAllFields(empty->objectid()), "");
    ASSERT_TRUE(CardClipboard(open.file).copyCardToPasteboard(empty->objectid()));
    EXPECT_FALSE(clipboard()->mimeData()->hasText());
    EXPECT_TRUE(clipboard()->mimeData()->hasFormat(kCardObjectPboardType));

    clipboard()->clear();
    EXPECT_FALSE(CardClipboard::pasteboardContainsCard());
    // The category exists, so the empty clipboard is the one reason for this refusal.
    EXPECT_FALSE(CardClipboard(open.file).pasteFromPasteboardToCategory(category->objectid(), nullptr));
    EXPECT_FALSE(CardClipboard(open.file).copyCardToPasteboard(0x4242)) << "no such card";
}

// Works through a table of damaged clipboard contents, one fault to a row, and pastes them into a
// category that does exist. After each refusal the category is still empty and the file has seen
// no commit. A sound record then goes through the same path, which shows that the refusals came
// from the data.
TEST_F(CardClipboardTest, ClipboardDataThatIsNoSoundRecordIsRefused)
{
    const QString path = folder.file("paste.wlt");
    OpenWallet open(path);
    ASSERT_TRUE(open.file.loadCategories());
    std::shared_ptr<CategoryObject> category;
    ASSERT_TRUE(open.file.addNewCategoryWithName("Cards", kNewId, nullptr, &category));
    const uint64_t categoryId = category->objectid();

    // Name "Visa", type 17, identifier 0x1122334455667788, plain delimiter, one field, end marker.
    const std::initializer_list<uint16_t> visa = {0x8002, 'V',    'i',    's',    'a',    0,      0x0003,
                                                  17,     0xA006, 0x7788, 0x5566, 0x3344, 0x1122, 0x1014,
                                                  0,      0x8016, '4',    '2',    0};
    // Wraps the Visa fields, any extra fields and the end marker into one record with a matching
    // count. With no extras that is 19 + 2 field words plus word 0, so word 0 is 22 and the result
    // is 44 bytes long.
    auto sound = [&](std::initializer_list<uint16_t> extra) {
        std::vector<uint16_t> fields(visa);
        fields.insert(fields.end(), extra);
        fields.insert(fields.end(), {0xCFFF, 1});
        std::vector<uint16_t> words{uint16_t(fields.size() + 1)};
        words.insert(words.end(), fields.begin(), fields.end());
        return littleEndian(words);
    };
    const QByteArray good = sound({});
    // 32767 words, with the bytes FF 7F making word 0 equal to 0x7FFF, which is 32767 too. Count
    // and length agree, so this row does not just repeat the rows with a wrong count.
    QByteArray tooLong(2 * 32767, '\0');
    tooLong[0] = char(0xFF);
    tooLong[1] = char(0x7F);

    // The picture member is {} in most rows, which gives a null array and so no picture on the
    // clipboard. The rows that patch word 0 start from three words: a first byte of 5 claims two
    // words too many, 2 claims one too few.
    const struct {
        const char* fault;
        QByteArray bytes;
        QByteArray picture;
    } broken[] = {
        {"no bytes", QByteArray(), {}},
        {"an odd number of bytes", good + QByteArray(1, '\0'), {}},
        {"word 0 counts more words than there are", littleEndian(record({0x0003, 17})).replace(0, 1, "\x05"), {}},
        {"word 0 counts fewer words than there are", littleEndian(record({0x0003, 17})).replace(0, 1, "\x02"), {}},
        {"word 0 is 0", littleEndian({0, 0x0003, 17}), {}},
        {"more words than a record can hold", tooLong, {}},
        {"a text without its end", littleEndian(record({0x0003, 17, 0x8002, 'V', 'i'})), {}},
        {"a binary length word of 0", littleEndian(record({0x0003, 17, 0xC015, 0, 1, 2})), {}},
        {"a binary field running past the end", littleEndian(record({0x0003, 17, 0xC015, 9, 1, 2})), {}},
        {"a long field cut short", littleEndian(record({0x0003, 17, 0x4009, 1})), {}},
        {"a 64-bit field cut short", littleEndian(record({0x0003, 17, 0xA006, 1, 2})), {}},
        {"a field of no known type", littleEndian(record({0x0003, 17, 0x2005, 1, 0xCFFF, 1})), {}},
        {"an id word of 0 inside the record", littleEndian(record({0x0003, 17, 0, 0xCFFF, 1})), {}},
        {"an encrypted part from another wallet", littleEndian(record({0x0003, 17, 0x1014, 4, 0x9A3F, 0x1B2C})), {}},
        {"a picture larger than a card can embed", good, QByteArray(qsizetype(DDCardRec::MAX_EMBEDDED_FILE) + 1, 'x')},
        // Sound words, but no card the wallet can store: the picture embedded first is taken back.
        {"a card without the delimiter of its protected part", littleEndian(record({0x0003, 17, 0xCFFF, 1})),
         sampleBytes(64, 'n')},
    };
    // Taken after the category was added, so that the commit of that step is already part of the
    // count.
    const uint32_t commits = commitCounter(path);
    for (const auto& c : broken) {
        SCOPED_TRACE(c.fault);
        putOnClipboard(c.bytes, c.picture);
        // A new pointer for each row, so the check below shows that a refused paste hands out no
        // card.
        std::shared_ptr<CardObject> pasted;
        EXPECT_FALSE(CardClipboard(open.file).pasteFromPasteboardToCategory(categoryId, &pasted));
        EXPECT_FALSE(pasted);
        EXPECT_TRUE(category->children()->isEmpty());
        EXPECT_EQ(commitCounter(path), commits) << "nothing was written";
    }

    // The sound record pastes, into a category of the wallet only; the embedded-file sections a
    // record names are never taken over.
    putOnClipboard(sound({}), sampleBytes(64, 'i'));
    std::shared_ptr<CardObject> pasted;
    // No category has the identifier 0x9999. The refusal leaves the clipboard alone, so the next
    // call can paste the same record and picture.
    EXPECT_FALSE(CardClipboard(open.file).pasteFromPasteboardToCategory(0x9999, &pasted));
    EXPECT_EQ(commitCounter(path), commits);
    ASSERT_TRUE(CardClipboard(open.file).pasteFromPasteboardToCategory(categoryId, &pasted));
    EXPECT_EQ(pasted->objectid(), 0x1122334455667788u);
    EXPECT_EQ(pasted->name(), "Visa");
    EXPECT_EQ(open.file.getPictureObjectForCard(pasted->objectid()).toByteArray(), sampleBytes(64, 'i'));
    // Card and picture are saved together. Had the picture been committed on its own, the counter
    // would have moved by 2.
    EXPECT_EQ(commitCounter(path), commits + 1) << "one commit";

    // A record with type, section 2 in field 0x0004, the file name "x.png" and an empty protected
    // part, but no card name and no identifier. The 15 field words and the count make word 0 equal
    // to 16.
    std::vector<uint16_t> withSection = {0x0003, 17,  0x0004, 2,      0x8004, 'x',    '.', 'p',
                                         'n',    'g', 0,      0x1014, 0,      0xCFFF, 1};
    withSection.insert(withSection.begin(), uint16_t(withSection.size() + 1));
    putOnClipboard(littleEndian(withSection));
    ASSERT_TRUE(CardClipboard(open.file).pasteFromPasteboardToCategory(categoryId, &pasted));
    EXPECT_NE(pasted->objectid(), 0u) << "a record without an identifier gets one";
    EXPECT_EQ(pasted->name(), "New Card");
    // Without its section number the card keeps just the file name, and the picture counts as a
    // linked one.
    EXPECT_EQ(open.file.getLinkedPicturePathForCard(pasted->objectid()),
              WalletDatabaseFile::linkedPicturePath("x.png"));
    WalletError error(0);
    // Had section 2 been taken over from the record, deleting the card would release a section
    // that this wallet uses for something else, and the integrity check that follows would report
    // it.
    ASSERT_TRUE(open.file.deleteCard(*pasted, false, &error)) << error.localizedDescription().toStdString();
    IntegrityResults integrity;
    ASSERT_TRUE(open.file.checkIntegrity(&integrity));
    EXPECT_TRUE(integrity[0].second.toBool()) << "deleting the card took no section of this wallet with it";
}

} // namespace
