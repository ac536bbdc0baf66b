/*
 * Reads and changes the picture and the attachment of a card. Each sits in a slot of the card
 * record that is empty, linked to a file by path, or embedded with its bytes in the wallet. Reads
 * load the record with readCard and look at the slot's state. Changes pass changeCard a function
 * that edits the record, and those to the picture go through changePicture, which also raises
 * m_pictureGeneration.
 */
#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "base/ReplacementFile.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QDir>

namespace {

using DBWallet::DDCardRec;

// The slot's stored file name; null when the slot is not in the wanted state.
QString storedFileName(const DDCardRec& card, int slot, int state)
{
    if (card.GetFileState(slot) != state)
        return QString();
    return wideToQString(card.GetLinkedFilePath(slot, nullptr).c_str());
}

} // namespace

QString WalletDatabaseFile::pictureFolder()
{
    // The result is null both when the platform has no folder system and when it knows no picture
    // folder.
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    if (!folders)
        return QString();
    const std::wstring folder = folders->folderPath(cpplib::FolderKind::Images, nullptr, true);
    return folder.empty() ? QString() : wideToQString(folder.c_str());
}

QString WalletDatabaseFile::linkedPicturePath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    const QString folder = pictureFolder();
    // A relative name is taken from the picture folder: "cat.png" with the folder
    // "/home/u/Pictures" gives "/home/u/Pictures/cat.png". With no folder the result is null, not
    // the bare name.
    return folder.isNull() ? QString() : QDir(folder).filePath(name);
}

// The type of the result tells the caller what it got: a string is the path of a linked picture, a
// byte array is the embedded picture itself. An invalid variant means no picture or a failure, and
// only a failure is reported.
QVariant WalletDatabaseFile::getPictureObjectForCard(uint64_t cardId)
{
    DDCardRec card;
    uint32_t result = readCard(cardId, card);
    if (result == DBWallet::RESULT_OK) {
        switch (card.GetFileState(DDCardRec::SLOT_PICTURE)) {
        case DDCardRec::FILE_NONE: return QVariant();
        case DDCardRec::FILE_LINKED:
            return linkedPicturePath(storedFileName(card, DDCardRec::SLOT_PICTURE, DDCardRec::FILE_LINKED));
        // Any state other than none or linked is read as embedded.
        default: {
            DBWallet::EmbeddedFileBuffer file;
            result = card.ReadEmbeddedFile(*m_database, DDCardRec::SLOT_PICTURE, file, true);
            if (result == DBWallet::RESULT_OK)
                return QByteArray(reinterpret_cast<const char*>(file.payload()), qsizetype(file.length()));
        }
        }
    }
    // Each successful path has returned by now, so result holds a failure code here.
    reportCode(result);
    return QVariant();
}

// The state picks which kind of picture is wanted; a card whose slot is in another state gives
// null. The path is built from the stored name alone, without a check that a file exists there.
// For an embedded picture it is therefore just a name and not a place to read from.
QString WalletDatabaseFile::picturePathForCard(uint64_t cardId, int state)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportQuietly(result);
        return QString();
    }
    const QString name = storedFileName(card, DDCardRec::SLOT_PICTURE, state);
    return name.isNull() ? QString() : linkedPicturePath(name);
}

QString WalletDatabaseFile::getLinkedPicturePathForCard(uint64_t cardId)
{
    return picturePathForCard(cardId, DDCardRec::FILE_LINKED);
}

QString WalletDatabaseFile::getEmbeddedPicturePathForCard(uint64_t cardId)
{
    return picturePathForCard(cardId, DDCardRec::FILE_EMBEDDED);
}

bool WalletDatabaseFile::changePicture(uint64_t cardId, const std::function<uint32_t(DDCardRec&)>& change,
                                       WalletError* error)
{
    if (!changeCard(cardId, change, error))
        return false;
    // The number rises only after a successful change, so a failed one does not make a picture
    // look new.
    ++m_pictureGeneration;
    return true;
}

bool WalletDatabaseFile::updateCardLinkToPicture(uint64_t cardId, const QString& path, WalletError* error)
{
    // The path is kept in a local because the function below passes on a pointer into it, which
    // must stay valid while the card is changed.
    const std::wstring widePath = wideCString(path);
    return changePicture(
        cardId,
        [&](DDCardRec& card) {
            return card.SetFileFromPath(*m_database, DDCardRec::SLOT_PICTURE, widePath.c_str(),
                                        DBWallet::CardFileChange::LINK, nullptr);
        },
        error);
}

bool WalletDatabaseFile::updateCardEmbedPicture(uint64_t cardId, const QString& path, WalletError* error)
{
    const std::wstring widePath = wideCString(path);
    return changePicture(
        cardId,
        [&](DDCardRec& card) {
            return card.SetFileFromPath(*m_database, DDCardRec::SLOT_PICTURE, widePath.c_str(),
                                        DBWallet::CardFileChange::EMBED, nullptr);
        },
        error);
}

bool WalletDatabaseFile::updateCardEmbedPictureData(uint64_t cardId, const QByteArray& data, const QString& filepath,
                                                    WalletError* error)
{
    const std::wstring name = wideCString(filepath);
    return changePicture(
        cardId,
        [&](DDCardRec& card) {
            // The same limits as a picture embedded from a file.
            if (data.isEmpty())
                return DBWallet::DBA_ERR_SIZE_ZERO_FILE;
            // A picture of exactly the maximum size is still accepted. The check also has to stand
            // before the size is narrowed to 32 bits below.
            if (data.size() > qsizetype(DDCardRec::MAX_EMBEDDED_FILE))
                return DBWallet::DCR_FILE_TOO_BIG_TO_EMBED;
            // A null filepath is passed as no name at all, while an empty one is passed as an
            // empty name.
            return card.EmbedFileData(*m_database, DDCardRec::SLOT_PICTURE,
                                      reinterpret_cast<const uint8_t*>(data.constData()), uint32_t(data.size()),
                                      filepath.isNull() ? nullptr : name.c_str(), true);
        },
        error);
}

bool WalletDatabaseFile::updateCardRemovePicture(uint64_t cardId, WalletError* error)
{
    return changePicture(
        cardId, [&](DDCardRec& card) { return card.RemoveFile(*m_database, DDCardRec::SLOT_PICTURE); }, error);
}

std::optional<CardAttachment> WalletDatabaseFile::getAttachmentForCard(uint64_t cardId)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    const int state = card.GetFileState(DDCardRec::SLOT_ATTACHMENT);
    // No attachment is a valid answer with an empty path; nullopt is kept for a card that could
    // not be read.
    if (state == DDCardRec::FILE_NONE)
        return CardAttachment(QString(), false);
    // Passing the slot's own state makes the test in storedFileName hold, so linked and embedded
    // attachments both give their name.
    return CardAttachment(storedFileName(card, DDCardRec::SLOT_ATTACHMENT, state), state == DDCardRec::FILE_LINKED);
}

bool WalletDatabaseFile::updateCardWithAttachment(uint64_t cardId, const CardAttachment& attachment, WalletError* error)
{
    const std::wstring path = wideCString(attachment.path());
    // This calls changeCard directly, since an attachment has no bearing on the picture
    // generation.
    return changeCard(
        cardId,
        [&](DDCardRec& card) {
            // An attachment that is not present is the way to ask for removal, so the path is not
            // looked at then.
            if (!attachment.isPresent())
                return card.RemoveFile(*m_database, DDCardRec::SLOT_ATTACHMENT);
            const int mode = attachment.isLinked() ? DBWallet::CardFileChange::LINK : DBWallet::CardFileChange::EMBED;
            return card.SetFileFromPath(*m_database, DDCardRec::SLOT_ATTACHMENT, path.c_str(), mode, nullptr);
        },
        error);
}

bool WalletDatabaseFile::extractAttachmentForCard(uint64_t cardId, const QString& path, WalletError* error)
{
    DDCardRec card;
    DBWallet::EmbeddedFileBuffer file;
    uint32_t result = readCard(cardId, card);
    // The whole file is read into memory before the target is touched, so a failed read leaves an
    // existing file at that path as it was.
    if (result == DBWallet::RESULT_OK)
        result = card.ReadEmbeddedFile(*m_database, DDCardRec::SLOT_ATTACHMENT, file, true);
    if (result == DBWallet::RESULT_OK) {
        // Written beside the target and renamed over it: a failed write leaves no half file.
        ReplacementFile out(wideCString(path).c_str());
        // Failing to open the output and failing to write or rename it give different codes. The
        // rename is tried only after a complete write.
        if (!out.file())
            result = DBWallet::DBA_FILE_OPEN;
        else if (!out.write(file.payload(), file.length()) || !out.replaceTarget())
            result = DBWallet::DBA_FILE_WRITE;
    }
    if (result == DBWallet::RESULT_OK)
        return true;
    if (error)
        *error = WalletError::errorWithCode(result);
    return false;
}
