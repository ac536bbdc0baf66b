/*
 * Puts a card on the clipboard and pastes one back as a new card. Copying offers the record, a
 * plain text form and the bytes of the embedded files as separate formats. Pasting needs the
 * record format, takes the files if they are there and does not read the text. The record travels
 * without its parent and file sections, because those only mean something in the wallet it came
 * from; pasting sets the parent anew and embeds the files again.
 */
#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardPasteboardTypes.h"
#include "walletmodel/CardRecordText.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/ClipboardCardRecord.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCoreApplication>
#include <QMimeData>

#include <utility>
#include <vector>

namespace {

using DBWallet::DDCardRec;

// The bytes of the slot's embedded file; empty when it has none or they cannot be read.
QByteArray embeddedFileBytes(DBWallet::WalletDatabase& wallet, const DDCardRec& card, int slot)
{
    // Only an embedded file has its bytes in the wallet, so a linked file does not travel with the
    // card.
    if (card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED)
        return QByteArray();
    DBWallet::EmbeddedFileBuffer file;
    if (card.ReadEmbeddedFile(wallet, slot, file, true) != DBWallet::RESULT_OK)
        return QByteArray();
    // This constructor copies the bytes, so the result outlives the file buffer.
    return QByteArray(reinterpret_cast<const char*>(file.payload()), qsizetype(file.length()));
}

// The clipboard's bytes of an embedded file; false when they are more than a card can embed.
bool pastedFile(const QMimeData& data, const QString& type, QByteArray& bytes)
{
    // A missing format becomes an empty array, which passes the size limit and which
    // embedPastedFile takes as nothing to embed.
    bytes = data.hasFormat(type) ? data.data(type) : QByteArray();
    return bytes.size() <= qsizetype(DDCardRec::MAX_EMBEDDED_FILE);
}

// Embeds the pasted bytes into the slot under the name the record keeps for it.
uint32_t embedPastedFile(DBWallet::WalletDatabase& wallet, DDCardRec& card, int slot, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return DBWallet::RESULT_OK;
    const std::wstring name = card.GetLinkedFilePath(slot, nullptr);
    return card.EmbedFileData(wallet, slot, reinterpret_cast<const uint8_t*>(bytes.constData()), uint32_t(bytes.size()),
                              name.c_str(), true);
}

} // namespace

QString WalletDatabaseFile::getTextFromAllFields(uint64_t cardId)
{
    // The lines are gathered first because the final length must be known before the text is
    // built.
    std::vector<std::pair<QString, QString>> lines; // label with its colon, value
    if (const std::optional<CardFieldList> fields = getFieldListForCard(cardId)) {
        for (const auto& field : *fields) {
            QString value = field->stringValue();
            if (value.isEmpty())
                continue;
            // A field without a label goes by its name. The colon is added only where it is
            // missing, so "Phone" and "Phone:" both give "Phone:".
            QString label = field->label().isEmpty() ? field->name() : field->label();
            if (!label.endsWith(':'))
                label += ':';
            lines.emplace_back(std::move(label), std::move(value));
        }
    }
    QString notes = getNotesForCard(cardId);
    const QString notesHeading = QStringLiteral("Notes:\r\n");
    qsizetype length = notes.isEmpty() ? 0 : notesHeading.size() + notes.size();
    // The 4 stands for the two spaces and the line end. The label "PIN:" with the value "1234"
    // counts 4 + 4 + 4 = 12 characters. Keep this sum in step with the appends below, or the
    // buffer grows and leaves an old copy behind.
    for (const auto& [label, value] : lines)
        length += label.size() + value.size() + 4;
    // Built in one buffer of its final size, so that no grown-out-of buffer keeps a value; every
    // copy made on the way is wiped.
    QString text;
    text.reserve(length);
    for (auto& [label, value] : lines) {
        text += label;
        text += u"  ";
        text += value;
        text += u"\r\n";
        wipeString(value);
    }
    if (!notes.isEmpty()) {
        text += notesHeading;
        text += notes;
    }
    wipeString(notes);
    return text;
}

std::unique_ptr<QMimeData> WalletDatabaseFile::cardMimeData(uint64_t cardId)
{
    DDCardRec card;
    if (readCard(cardId, card) != DBWallet::RESULT_OK)
        return nullptr;
    // The fields are removed from a copy because the original still needs its file sections when
    // the embedded files are read below.
    DDCardRec copy;
    // The braced list makes all five calls from left to right before the first result is looked
    // at, so the order matters: the record is duplicated and made dynamic before fields are
    // deleted.
    for (const uint32_t result :
         {copy.DupRecord(card.GetRecord()), copy.MakeDynamic(), copy.DeleteField(DDCardRec::PARENT_ID),
          copy.DeleteField(DDCardRec::PICTURE_SECTION), copy.DeleteField(DDCardRec::ATTACHMENT_SECTION)})
        if (result != DBWallet::RESULT_OK)
            return nullptr;

    auto data = std::make_unique<QMimeData>();
    data->setData(kCardObjectPboardType, ClipboardCardRecord::toBytes(copy));
    const QString text = getTextFromAllFields(cardId);
    if (!text.isEmpty())
        data->setText(text);
    const QByteArray picture = embeddedFileBytes(*m_database, card, DDCardRec::SLOT_PICTURE);
    if (!picture.isEmpty())
        data->setData(kCardImagePboardType, picture);
    const QByteArray attachment = embeddedFileBytes(*m_database, card, DDCardRec::SLOT_ATTACHMENT);
    if (!attachment.isEmpty())
        data->setData(kCardAttachPboardType, attachment);
    return data;
}

// The newObject pointer is handed on only when a model object for the category is found. Otherwise
// the card is stored without one, so a true result does not by itself mean that newObject was set.
bool WalletDatabaseFile::addCardFromMimeData(const QMimeData& data, uint64_t categoryId,
                                             std::shared_ptr<CardObject>* newObject)
{
    // A card is only ever pasted into a category the wallet has.
    DBWallet::Category* target = nullptr;
    if (!m_database || !data.hasFormat(kCardObjectPboardType) ||
        m_database->getCategory(categoryId, target) != DBWallet::RESULT_OK || !target)
        return false;
    std::vector<uint16_t> words;
    QByteArray picture, attachment;
    if (!ClipboardCardRecord::fromBytes(data.data(kCardObjectPboardType), words) ||
        !pastedFile(data, kCardImagePboardType, picture) || !pastedFile(data, kCardAttachPboardType, attachment))
        return false;

    DDCardRec card;
    // The file sections a record names belong to the wallet it came from.
    uint32_t result = card.DupRecord(words.data());
    for (const uint16_t field : {DDCardRec::PICTURE_SECTION, DDCardRec::ATTACHMENT_SECTION})
        if (result == DBWallet::RESULT_OK)
            result = card.DeleteField(field);
    const uint64_t pastedId = card.LongLongFieldValue(DDCardRec::CARD_ID);
    // The card keeps its id if that is free. Pasting card 42 while 42 is still in the wallet gives
    // it a new id; once 42 is gone, the pasted card is 42 again.
    if (result == DBWallet::RESULT_OK && (pastedId == 0 || doesCardWithIdExist(pastedId)))
        result = card.SetLongLongField(DDCardRec::CARD_ID, DBWallet::newUniqueId());
    if (result == DBWallet::RESULT_OK)
        result = card.SetLongLongField(DDCardRec::PARENT_ID, categoryId);
    if (result != DBWallet::RESULT_OK)
        return false;

    QString name = CardRecordText::readName(card, DDCardRec::NAME);
    if (name.isEmpty())
        name = QCoreApplication::translate("WalletDatabaseFile", "New Card");
    // The name is settled last because the suggestion depends on the target category.
    name = suggestedNameForCardInCategory(categoryId, name);
    result = card.SetCharField(DDCardRec::NAME, wideCString(name).c_str());
    // From here on the wallet itself takes part, so a failure ends in the rollback below. The
    // earlier failures touched only the local record and could simply return.
    if (result == DBWallet::RESULT_OK)
        result = embedPastedFile(*m_database, card, DDCardRec::SLOT_PICTURE, picture);
    if (result == DBWallet::RESULT_OK)
        result = embedPastedFile(*m_database, card, DDCardRec::SLOT_ATTACHMENT, attachment);

    CategoryObject* category = categoryWithID(categoryId).get();
    if (!category) {
        WalletObject* parent = parentOfObjectWithID(categoryId);
        // When the direct lookup finds nothing, the parent is asked for the child. A card under
        // this id is not accepted, which also keeps the cast on the next line valid.
        const auto child = parent ? static_cast<CategoryObject*>(parent)->childWithID(categoryId) : nullptr;
        category = child && !child->isCard() ? static_cast<CategoryObject*>(child.get()) : nullptr;
    }
    if (result != DBWallet::RESULT_OK) {
        m_database->rollback();
        return false;
    }
    if (category)
        return addCardRecord(card, QString(), *category, newObject, nullptr);
    // With no model object to add to, the card goes straight to the engine and is committed here.
    return commitOrRollBack(m_database->addCard(card, true)) == DBWallet::RESULT_OK;
}
