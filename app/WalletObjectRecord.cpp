/*
 * Copies cards and categories into records that hold values only, and moves embedded attachment
 * bytes in and out of a card by way of temporary files. recordFor() picks the card or category
 * form, and a category calls it again for each child, so one call captures a whole subtree. For an
 * embedded attachment the card form calls extractBytes(); embedBytes() is the way back. Both use a
 * fresh private folder per attempt, which is removed with its contents when the attempt ends.
 */
#include "app/WalletObjectRecord.h"

#include "base/QtStrings.h"
#include "base/SecureWipe.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// data() on a shared array would first make a copy, and the wipe would clear only that copy.
// Shared bytes are therefore just let go, and only bytes held by this array alone are overwritten.
void wipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes = QByteArray();
    else if (!bytes.isEmpty())
        cpplib::secureWipe(bytes.data(), size_t(bytes.size()));
}

// Gives 0 both for an object at the top level and for one that belongs to no wallet file.
uint64_t parentIdOf(WalletObject& object)
{
    const WalletObject* parent = object.walletFile() ? object.walletFile()->parentOf(object) : nullptr;
    return parent ? parent->objectid() : 0;
}

// A few folders at most: a name no folder can take would otherwise be tried for ever.
constexpr int kFolderAttempts = 3;

std::unique_ptr<QTemporaryDir> privateFolder()
{
    // QTemporaryDir makes the folder 0700.
    auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath("Kestrin-temp.XXXXXXXXXX"));
    // A folder that could not be created gives null, which callers treat as final and do not try
    // again.
    return folder->isValid() ? std::move(folder) : nullptr;
}

// Writes the bytes into a new file of that name (0600, never through a link); false on any failure.
bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // O_EXCL makes the call fail if anything of that name exists, so an existing file is never
    // overwritten.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped: of 100
    // bytes with 60 taken, the next call offers the last 40. An error or a count of 0 ends it.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    // close() stands first in the condition so that the descriptor is closed even after a short
    // write. Its own failure counts too, since write errors can surface there.
    return ::close(fd) == 0 && written == bytes.size();
}

} // namespace

WalletObjectRecord::~WalletObjectRecord()
{
    if (notes)
        wipeString(*notes);
    wipeBytes(attachmentData);
    wipeBytes(pictureData);
}

std::shared_ptr<WalletObjectRecord> WalletObjectRecord::recordForCard(CardObject& card)
{
    auto record = std::make_shared<WalletObjectRecord>();
    record->isCard = true;
    record->name = card.name();
    record->objectId = card.objectid();
    record->parentId = parentIdOf(card);
    record->cardType = card.cardType();
    record->isShortcut = card.isShortcut();
    // A shortcut's record needs only its source card's id. Fields, notes, colours and files are
    // not read, and stay at their empty defaults.
    if (record->isShortcut) {
        record->sourceCardId = card.sourceCardId();
        return record;
    }
    if (CardFieldList* fields = card.fieldList())
        for (const auto& field : *fields)
            record->fields.append(std::make_shared<CardField>(field->rawDBValue(), field->name(), field->label(),
                                                              field->fieldId(), field->type()));
    record->notes = card.notes();
    record->icon = card.icon();
    if (CardScalarProperties* properties = card.getScalarProperties())
        record->properties = *properties;
    record->cardColor = card.cardColorScalar();
    record->textColor = card.textColorScalar();
    if (const CardAttachment* attachment = card.attachment(); attachment && attachment->isPresent()) {
        record->attachmentPath = attachment->path();
        record->attachmentIsLinked = attachment->isLinked();
        // A linked attachment is recorded by its path alone. Only an embedded one has its bytes
        // taken, and those stay empty if the extraction fails.
        if (!attachment->isLinked())
            record->attachmentData = AttachmentTransfer::extractBytes(card, attachment->name());
    }
    const QVariant picture = card.pictureObject();
    // The type of the value tells the two kinds of picture apart: bytes for an embedded picture,
    // kept along with its path, and a string for a picture known by path only. Any other type
    // leaves both members empty.
    if (picture.typeId() == QMetaType::QByteArray) {
        record->pictureData = picture.toByteArray();
        record->picturePath = card.embeddedPicturePath();
    } else if (picture.typeId() == QMetaType::QString) {
        record->picturePath = picture.toString();
    }
    return record;
}

std::shared_ptr<WalletObjectRecord> WalletObjectRecord::recordForCategory(CategoryObject& category)
{
    auto record = std::make_shared<WalletObjectRecord>();
    record->name = category.name();
    record->objectId = category.objectid();
    record->parentId = parentIdOf(category);
    record->icon = category.icon();
    for (const auto& child : *category.children())
        record->children.append(recordFor(*child));
    return record;
}

std::shared_ptr<WalletObjectRecord> WalletObjectRecord::recordFor(WalletObject& object)
{
    return object.isCard() ? recordForCard(static_cast<CardObject&>(object))
                           : recordForCategory(static_cast<CategoryObject&>(object));
}

// Keeps the file inside the private folder whatever the stored name holds: "../a/scan.pdf" becomes
// "scan.pdf", while "a/" has an empty last part and becomes "attachment".
QString AttachmentTransfer::safeFileName(const QString& storedName)
{
    const QString last = storedName.section('/', -1);
    return last.isEmpty() || last == "." || last == ".." ? QStringLiteral("attachment") : last;
}

// An empty result may mean an empty attachment or a failure; the caller cannot tell which.
QByteArray AttachmentTransfer::extractBytes(CardObject& card, const QString& storedName)
{
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        const std::unique_ptr<QTemporaryDir> folder = privateFolder();
        if (!folder)
            return QByteArray();
        const QString path = folder->filePath(safeFileName(storedName));
        if (!card.extractAttachmentToFile(path))
            continue;
        QFile file(path);
        // The bytes are in memory before the folder goes out of scope and takes the file with it.
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return QByteArray();
}

bool AttachmentTransfer::embedBytes(CardObject& card, const QString& storedName, const QByteArray& bytes)
{
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        const std::unique_ptr<QTemporaryDir> folder = privateFolder();
        if (!folder)
            return false;
        const QString path = folder->filePath(safeFileName(storedName));
        if (!writePrivateFile(path, bytes))
            continue;
        // The card must take in the file while the folder still exists, so this happens inside the
        // attempt. The card is changed at most once, as only a failed write leads to another
        // attempt.
        card.setAttachment(CardAttachment(path, false));
        const CardAttachment* stored = card.attachment();
        // The card is asked again, so true means that it really has an attachment now.
        return stored && stored->isPresent();
    }
    return false;
}
