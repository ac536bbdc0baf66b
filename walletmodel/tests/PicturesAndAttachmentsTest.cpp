/*
 * Checks how a card's picture and attachment get into the wallet, come out again and are removed.
 * Both kinds sit in slots of the card record, either linked by name or embedded with their bytes.
 * The tests first call the facade with a card id and then go through the card object, which adds
 * undo steps, notices to observers and error reports. What was stored is read back by the engine,
 * for which the facade has to close the file and open it again. A cache for a single picture must
 * be emptied whenever a picture changes or the wallet closes.
 */
#include "ModelTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/gui/CardPictureCache.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

// Bytes step by 7 from the seed and wrap around: 'p' gives 112, 119, 126 and so on. As 7 is odd,
// the pattern repeats only after 256 bytes, so lost or shifted parts show up, and two seeds differ
// at every position.
QByteArray patternBytes(int size, char seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(seed + i * 7));
    return bytes;
}

// Opening for writing empties an existing file, so the result holds just these bytes. The file is
// closed on return and can be read by the wallet at once.
void writeAttachmentFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readAttachmentFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives no bytes, which then fails the comparison with the
    // expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(open.file.loadCategories());
        WalletError error(0);
        ASSERT_TRUE(open.file.addNewCategoryWithName("Papers", kNewId, nullptr, &category, &error));
        ASSERT_TRUE(open.file.addNewCardWithName("Passport", kNewId, CardTemplate(17u), category.get(), &card, &error));
        // The id is kept apart from the object, since it still names the same card after the
        // wallet was closed and opened again.
        id = card->objectid();
    }

    // The cache holds a picture of this card, so a change can show that it clears it.
    void fillCache() { cache.setCachedImage(QImage(4, 4, QImage::Format_RGB32), id); }
    // Both outputs may be null when only the answer matters.
    bool cacheHolds() { return cache.cachedImage(nullptr, nullptr); }

    // The slot's stored state and bytes as the file holds them, read through the engine.
    struct Stored {
        int state = 0;
        QString name;
        QByteArray bytes;
    };
    Stored stored(int slot)
    {
        // The facade gives up the file so that the engine can open it. As closing empties the
        // picture cache, a test has to check the cache before it calls this and fill it again
        // afterwards.
        open.file.close();
        Stored result;
        {
            // The inner block closes the engine before the facade opens the file again.
            EngineWallet engine(path);
            DDCardRec record;
            engine.readCard(id, record);
            result.state = record.GetFileState(slot);
            result.name = QString::fromStdWString(record.GetLinkedFilePath(slot, nullptr));
            DBWallet::EmbeddedFileBuffer file;
            // For a slot without embedded bytes the read does not succeed and bytes stays empty,
            // while state and name are still filled in.
            if (record.ReadEmbeddedFile(engine.wallet, slot, file, true) == DBWallet::RESULT_OK)
                result.bytes = QByteArray(reinterpret_cast<const char*>(file.payload()), file.length());
        }
        EXPECT_TRUE(open.file.open(path, QString()));
        EXPECT_TRUE(open.file.loadCategories());
        return result;
    }

    WalletFolder folder;
    QString path = folder.file("pictures.wlt");
    OpenWallet open{path};
    CardPictureCache cache{open.file};
    std::shared_ptr<CategoryObject> category;
    std::shared_ptr<CardObject> card;
    uint64_t id = 0;
};

TEST_F(PicturesTest, TheImagesFolderIsMadeAndBareNamesResolveInIt)
{
    const QString images = WalletDatabaseFile::pictureFolder();
    ASSERT_FALSE(images.isNull());
    EXPECT_TRUE(QDir(images).exists());
    EXPECT_TRUE(images.endsWith("Velmo Software/Kestrin/Images")) << images.toStdString();
    // Only a bare name is put into the images folder; an absolute path is returned unchanged.
    EXPECT_EQ(WalletDatabaseFile::linkedPicturePath("cat.png"), images + "/cat.png");
    EXPECT_EQ(WalletDatabaseFile::linkedPicturePath("/srv/pictures/cat.png"), "/srv/pictures/cat.png");
}

TEST_F(PicturesTest, LinkEmbedAndRemoveEachClearTheCache)
{
    EXPECT_FALSE(open.file.getPictureObjectForCard(id).isValid());
    EXPECT_TRUE(open.errors.reports.empty()) << "a card without a picture is no failure";

    // Linked: the card keeps the file's name, found in the images folder.
    const QString linked = QDir(WalletDatabaseFile::pictureFolder()).filePath("photo.png");
    writeAttachmentFile(linked, patternBytes(40, 'p'));
    fillCache();
    WalletError error(0);
    // The file lies inside the images folder, so the record keeps just "photo.png", and the
    // readers put the folder in front again to return the full path.
    ASSERT_TRUE(open.file.updateCardLinkToPicture(id, linked, &error)) << error.localizedDescription().toStdString();
    EXPECT_FALSE(cacheHolds());
    EXPECT_EQ(open.file.getPictureObjectForCard(id).toString(), linked);
    EXPECT_EQ(open.file.getLinkedPicturePathForCard(id), linked);
    // The two path readers exclude each other: a linked picture has no embedded path, and an
    // embedded one has no linked path.
    EXPECT_TRUE(open.file.getEmbeddedPicturePathForCard(id).isNull());
    Stored file = stored(DDCardRec::SLOT_PICTURE);
    EXPECT_EQ(file.state, DDCardRec::FILE_LINKED);
    EXPECT_EQ(file.name, "photo.png");

    // Embedded from a file outside the images folder: the bytes live in the wallet.
    const QByteArray scan = patternBytes(3000, 's');
    writeAttachmentFile(folder.file("scan.jpg"), scan);
    fillCache();
    ASSERT_TRUE(open.file.updateCardEmbedPicture(id, folder.file("scan.jpg"), &error));
    EXPECT_FALSE(cacheHolds());
    const QVariant picture = open.file.getPictureObjectForCard(id);
    // The type of the variant tells the caller which case it has: a string is the path of a linked
    // picture, a byte array is the content of an embedded one.
    EXPECT_EQ(picture.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(picture.toByteArray(), scan);
    EXPECT_TRUE(open.file.getLinkedPicturePathForCard(id).isNull());
    // Only the name of the source is kept, not its folder. "scan.jpg" came from the scratch folder
    // but is reported as if it lay in the images folder.
    EXPECT_EQ(open.file.getEmbeddedPicturePathForCard(id), WalletDatabaseFile::linkedPicturePath("scan.jpg"));
    file = stored(DDCardRec::SLOT_PICTURE);
    EXPECT_EQ(file.state, DDCardRec::FILE_EMBEDDED);
    EXPECT_EQ(file.bytes, scan);

    // A change that fails leaves the cache alone.
    fillCache();
    // The source does not exist, so the stored picture stays and the cached image is still the
    // right one to show.
    EXPECT_FALSE(open.file.updateCardEmbedPicture(id, folder.file("missing.jpg"), &error));
    EXPECT_EQ(error.code(), DBWallet::DBA_FILE_OPEN);
    EXPECT_TRUE(cacheHolds());

    ASSERT_TRUE(open.file.updateCardRemovePicture(id, &error));
    EXPECT_FALSE(cacheHolds());
    EXPECT_FALSE(open.file.getPictureObjectForCard(id).isValid());
    EXPECT_EQ(stored(DDCardRec::SLOT_PICTURE).state, DDCardRec::FILE_NONE);
    EXPECT_TRUE(open.errors.reports.empty());
}

TEST_F(PicturesTest, EmbeddedBytesKeepTheNameOfTheirFileWithinTheLimits)
{
    const QByteArray bytes = patternBytes(700, 'd');
    WalletError error(0);
    // The path only supplies a name for the bytes and is not opened: "card.jpg" is kept and the
    // folders are dropped.
    ASSERT_TRUE(open.file.updateCardEmbedPictureData(id, bytes, "/home/anna/Pictures/card.jpg", &error));
    EXPECT_EQ(open.file.getPictureObjectForCard(id).toByteArray(), bytes);
    EXPECT_EQ(open.file.getEmbeddedPicturePathForCard(id), WalletDatabaseFile::linkedPicturePath("card.jpg"));

    // These are the sizes just outside the range on either side: no bytes at all, and one byte
    // more than the maximum.
    const struct {
        qsizetype size;
        uint32_t code;
    } refused[] = {
        {0, DBWallet::DBA_ERR_SIZE_ZERO_FILE},
        {qsizetype(DDCardRec::MAX_EMBEDDED_FILE) + 1, DBWallet::DCR_FILE_TOO_BIG_TO_EMBED},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.size);
        EXPECT_FALSE(open.file.updateCardEmbedPictureData(id, QByteArray(c.size, 'x'), "big.jpg", &error));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(open.file.getPictureObjectForCard(id).toByteArray(), bytes) << "the old picture stays";
    }
    // The largest picture that embeds does.
    const QByteArray largest(qsizetype(DDCardRec::MAX_EMBEDDED_FILE), 'L');
    // Exactly the maximum is accepted, also without a file name, and comes back from the engine in
    // full length.
    ASSERT_TRUE(open.file.updateCardEmbedPictureData(id, largest, QString(), &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(stored(DDCardRec::SLOT_PICTURE).bytes, largest);
}

TEST_F(PicturesTest, AttachmentsAreEmbeddedExtractedAndRemoved)
{
    std::optional<CardAttachment> attachment = open.file.getAttachmentForCard(id);
    // An empty optional means the card could not be read. A card that merely has no attachment
    // gives an object that is not present.
    ASSERT_TRUE(attachment);
    EXPECT_FALSE(attachment->isPresent());

    const QByteArray contract = patternBytes(5000, 'c');
    writeAttachmentFile(folder.file("contract.pdf"), contract);
    WalletError error(0);
    ASSERT_TRUE(open.file.updateCardWithAttachment(id, CardAttachment(folder.file("contract.pdf"), false), &error));
    attachment = open.file.getAttachmentForCard(id);
    ASSERT_TRUE(attachment);
    // As with pictures, the folder of the source is dropped and the name remains.
    EXPECT_EQ(attachment->path(), "contract.pdf");
    EXPECT_FALSE(attachment->isLinked());

    const QString out = folder.file("out.pdf");
    ASSERT_TRUE(open.file.extractAttachmentForCard(id, out, &error));
    EXPECT_EQ(readAttachmentFile(out), contract);
    // Extracting again replaces the file whole.
    writeAttachmentFile(out, patternBytes(9000, 'o'));
    ASSERT_TRUE(open.file.extractAttachmentForCard(id, out, &error));
    EXPECT_EQ(readAttachmentFile(out), contract);

    // A place that cannot take the file is a failure with an error, and leaves nothing behind.
    writeAttachmentFile(folder.file("not-a-folder"), "x");
    // One target lies in a folder that does not exist, the other treats a plain file as a folder.
    // Neither can be created.
    for (const QString& target : {folder.file("missing/out.pdf"), folder.file("not-a-folder/out.pdf")}) {
        SCOPED_TRACE(target.toStdString());
        // The error is reset for each target, so that a code left from the round before cannot
        // satisfy the check.
        error = WalletError(0);
        EXPECT_FALSE(open.file.extractAttachmentForCard(id, target, &error));
        EXPECT_NE(error.code(), 0);
        EXPECT_FALSE(QFile::exists(target));
    }

    // An attachment without a path removes the card's one.
    ASSERT_TRUE(open.file.updateCardWithAttachment(id, CardAttachment(QString(), false), &error));
    EXPECT_FALSE(open.file.getAttachmentForCard(id)->isPresent());
    // The file out.pdf still exists from before, but the card has no attachment any more, so there
    // is nothing to extract and the missing field is the error.
    EXPECT_FALSE(open.file.extractAttachmentForCard(id, out, &error));
    EXPECT_EQ(error.code(), DBWallet::DDR_FIELD_NOT_FOUND);
    EXPECT_EQ(stored(DDCardRec::SLOT_ATTACHMENT).state, DDCardRec::FILE_NONE);
}

TEST_F(PicturesTest, ReadersOfAMissingCardReport)
{
    constexpr uint64_t kNoCard = 0x1234;
    EXPECT_FALSE(open.file.getPictureObjectForCard(kNoCard).isValid());
    EXPECT_FALSE(open.file.getAttachmentForCard(kNoCard));
    // Each of the two readers reports once through the delegate, besides returning an empty
    // result.
    ASSERT_EQ(open.errors.reports.size(), 2u);
    EXPECT_EQ(open.errors.reports[0].error.code(), DBWallet::DBW_RECORD_NOT_FOUND);

    // The quiet readers stay quiet while deleted objects leave the tree.
    open.file.setJustDeletedIt(true);
    EXPECT_TRUE(open.file.getLinkedPicturePathForCard(kNoCard).isNull());
    EXPECT_TRUE(open.file.getEmbeddedPicturePathForCard(kNoCard).isNull());
    open.file.setJustDeletedIt(false);
    EXPECT_EQ(open.errors.reports.size(), 2u);
}

TEST_F(PicturesTest, CardsChangeTheirPictureThroughTheFacade)
{
    open.host.undo.setGroupsByEvent(false);
    std::vector<std::string> announced;
    // The token must be kept, as it stands for the observation. The last argument asks for the
    // notice before the change too.
    ObservationToken token = card->addObserver(
        "picture",
        [&](KeyValueObservable&, const std::string&, const KeyValueChange& change) {
            announced.push_back(change.isPrior ? "will" : "did");
        },
        true);

    const QByteArray bytes = patternBytes(100, 'b');
    ASSERT_TRUE(card->embedPictureData(bytes, "/tmp/Scans/front.png"));
    EXPECT_EQ(announced, (std::vector<std::string>{"will", "did"}));
    EXPECT_EQ(card->pictureObject().toByteArray(), bytes);
    // The name of the undo step uses the last part of the path, not the whole of it.
    EXPECT_EQ(open.host.undo.undoActionName(), "Embed picture \"front.png\"");
    open.host.undo.undo();
    EXPECT_FALSE(card->pictureObject().isValid()) << "the undo removes the picture";

    // The one-entry cache answers for its own card only, until a picture changes or the wallet closes.
    QImage image(2, 2, QImage::Format_RGB32);
    cache.setCachedImage(image, card->objectid());
    QImage cached;
    // A lookup by card id succeeds only for the card whose image is held; the neighbouring id
    // below finds nothing and does not empty the cache.
    EXPECT_TRUE(cache.cachedImageForCard(card->objectid(), &cached));
    EXPECT_EQ(cached, image);
    EXPECT_FALSE(cache.cachedImageForCard(id + 1, &cached));
    uint64_t cachedId = 0;
    EXPECT_TRUE(cache.cachedImage(nullptr, &cachedId));
    EXPECT_EQ(cachedId, card->objectid());
    cache.clearCachedImage();
    EXPECT_FALSE(cache.cachedImage(nullptr, nullptr));
    cache.setCachedImage(image, card->objectid());

    // A change record names the picture: a linked path is linked, any other embedded.
    const QString linked = QDir(WalletDatabaseFile::pictureFolder()).filePath("linked.png");
    writeAttachmentFile(linked, bytes);
    CardChanges changes;
    changes.setChangePicture(true);
    changes.setPicturePath(linked);
    changes.setPictureIsLinked(true);
    // The flag decides between the two ways to store the same path. Linked here, the picture is
    // found by its path; with the flag off it is embedded below, and the bytes are read from that
    // file.
    ASSERT_TRUE(card->updatePicture(changes));
    EXPECT_EQ(card->linkedPicturePath(), linked);
    EXPECT_FALSE(cache.cachedImageForCard(card->objectid(), &cached)) << "the picture changed";
    changes.setPictureIsLinked(false);
    ASSERT_TRUE(card->updatePicture(changes));
    // The embedded name "linked.png" resolves into the images folder, which is where the source
    // lies, so the path equals the linked one although the bytes now live in the wallet.
    EXPECT_EQ(card->embeddedPicturePath(), linked);
    EXPECT_EQ(card->pictureObject().toByteArray(), bytes);
    // With a null path, the change record removes the picture.
    changes.setPicturePath(QString());
    ASSERT_TRUE(card->updatePicture(changes));
    EXPECT_FALSE(card->pictureObject().isValid());
    cache.setCachedImage(image, card->objectid());
    open.file.close();
    EXPECT_FALSE(cache.cachedImage(nullptr, nullptr)) << "the wallet closed";
    // The wallet is opened again because the failure checked next should come from the missing
    // file, not from a closed wallet.
    ASSERT_TRUE(open.file.open(path, QString()));
    ASSERT_TRUE(open.file.loadCategories());

    // A failure is reported with the card as sender.
    EXPECT_FALSE(card->embedPicture(folder.file("missing.png")));
    // A count of exactly one also shows that none of the earlier steps reported an error.
    ASSERT_EQ(open.errors.reports.size(), 1u);
    EXPECT_EQ(open.errors.reports[0].sender, card.get());
}

TEST_F(PicturesTest, CardAttachmentsAreOwnedUndoneAndExtracted)
{
    open.host.undo.setGroupsByEvent(false);
    const QByteArray contract = patternBytes(300, 'k');
    writeAttachmentFile(folder.file("lease.pdf"), contract);

    // The card hands out an attachment object even when it has none, so presence has to be asked
    // for separately.
    ASSERT_TRUE(card->attachment());
    EXPECT_FALSE(card->attachment()->isPresent());
    card->setAttachment(CardAttachment(folder.file("lease.pdf"), false));
    EXPECT_EQ(card->attachment()->owner(), card.get());
    EXPECT_EQ(open.host.undo.undoActionName(), "Attachment");
    // Dropping the cached object forces the next call to read the wallet, and the path then
    // shrinks from the full source path to the stored name.
    card->purgeAttachment();
    EXPECT_EQ(card->attachment()->path(), "lease.pdf") << "read back from the wallet";

    // Extraction goes through the card; its failure is reported.
    ASSERT_TRUE(card->attachment()->extractAttachmentToFile(folder.file("copy.pdf")));
    EXPECT_EQ(readAttachmentFile(folder.file("copy.pdf")), contract);
    EXPECT_FALSE(card->attachment()->extractAttachmentToFile(folder.file("missing/copy.pdf")));
    ASSERT_EQ(open.errors.reports.size(), 1u);

    // A write that fails drops the cached attachment: the next read shows what is stored.
    card->setAttachment(CardAttachment(folder.file("gone.pdf"), false));
    EXPECT_EQ(open.errors.reports.size(), 2u);
    EXPECT_EQ(card->attachment()->path(), "lease.pdf");

    // One undo leads from "lease.pdf" back to no attachment, so the failed write in between has
    // left no step of its own.
    open.host.undo.undo();
    EXPECT_FALSE(open.file.getAttachmentForCard(id)->isPresent()) << "undone to no attachment";

    // Saved with the card's other suspended changes.
    card->suspendChanges();
    card->setAttachment(CardAttachment(folder.file("lease.pdf"), false));
    EXPECT_FALSE(open.file.getAttachmentForCard(id)->isPresent()) << "not written while suspended";
    ASSERT_TRUE(card->saveChanges());
    EXPECT_EQ(open.file.getAttachmentForCard(id)->path(), "lease.pdf");
}

} // namespace
