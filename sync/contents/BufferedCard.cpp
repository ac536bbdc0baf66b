/*
 * Keeps an editable copy of a wallet's card while two wallets are merged. The constructor copies
 * the record twice, once as the state to go back to and once as the card to edit, then puts ids
 * from AttachedFileManager in place of the picture and attachment, and decrypts the card if its
 * wallet is unlocked. Setters change single fields or the whole protected part. cardsEqual and
 * versionDigest both walk the card through syncedFields and see protected content through its hash
 * alone. At the end writeFiles turns the ids back into files of the target wallet.
 */
#include "sync/contents/BufferedCard.h"

#include "base/UnicodeConversions.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/descent/StoredDigests.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "walletcrypto/Sha256.h"
#include "walletdb/DDRecFldLister.h"
#include "walletdb/UniqueId.h"
#include "walletdb/WalletDatabase.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace Sync {

namespace {

using DBWallet::DDCardRec;
using DBWallet::DDRecord;

// Returned by SyncedFieldLister to end a walk early; syncedFields does not count it as a failure.
constexpr uint32_t kStopWalk = 1004;
constexpr uint32_t kBufferNoMoreRoom = 31;
constexpr size_t kHashBytes = 16;

// Failures of the card's own edits are thrown as one pre-formatted text.
[[noreturn]] void throwFormatted(const wchar_t* key, ...)
{
    va_list arguments;
    // The arguments are read by the placeholders of the resource text, so their types must match;
    // hence the callers' casts to int and unsigned.
    va_start(arguments, key);
    const std::wstring text = formatTextV(resourceText(key).c_str(), arguments);
    va_end(arguments);
    throw SyncException(IDS_SYNCEXCEPTION_FORMATSTRING, text.c_str());
}

[[noreturn]] void throwBuffered(uint32_t code, const wchar_t* step)
{
    throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), step);
}

// Payload words of a field of the given type that starts at `payload`; 0 for a type sync does not
// copy.
uint32_t payloadWords(uint16_t id, const uint16_t* payload)
{
    // Counts 16-bit words without the id word in front of the payload.
    switch (DDRecord::fieldType(id)) {
    case DDRecord::TYPE_SHORT: return 1;
    case DDRecord::TYPE_LONG: return 2;
    case DDRecord::TYPE_INT64: return 4;
    case DDRecord::TYPE_TEXT: {
        uint32_t n = 0;
        while (payload[n])
            ++n;
        // The closing zero is counted too: "abc" takes 4 words.
        return n + 1;
    }
    // A binary payload starts with its own length in words, that first word included: 16 bytes of
    // data give 9.
    case DDRecord::TYPE_BINARY: return payload[0];
    default: return 0;
    }
}

class SyncedFieldLister : public DBWallet::DDRecFldLister {
public:
    // Room for a usual card's fields: growing the list one field at a time cost more than the walk.
    explicit SyncedFieldLister(bool includeProtected) : m_includeProtected(includeProtected) { fields.reserve(16); }

    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        // Ends the walk and does not just pass over the field, so whatever lies behind the first
        // protected field is left out as well.
        if (!m_includeProtected && BufferedCard::isProtectedField(id))
            return kStopWalk;
        if (id == DDCardRec::DELIMITER) {
            // Behind an opaque delimiter lie encrypted words, which cannot be listed as fields.
            // The flag lets syncedFields tell this stop from the ordinary one above.
            if (payload[0] & DDRecord::DELIMITER_OPAQUE) {
                encrypted = true;
                return kStopWalk;
            }
            return 0;
        }
        // The hash is left out of the list because cardsEqual and versionDigest look at it
        // separately. The stored pointer goes one word back from the payload, to the id.
        if (id != DDCardRec::PROTECTED_HASH && id != DDCardRec::RANDOM_BLOCK && id != DDRecord::END_MARKER)
            fields.push_back({id, payload - 1});
        return 0;
    }

    // Each listed field with the whole field (id word first).
    std::vector<std::pair<uint16_t, const uint16_t*>> fields;
    bool encrypted = false;

private:
    bool m_includeProtected;
};

} // namespace

void BufferedCard::copyRecord(DDCardRec& target, const DDRecord& source) const
{
    // Both constructors, assignFrom and revertToLoaded copy through here, so each copy ends up
    // dynamic and readable.
    if (const uint32_t code = target.DupRecord(source.GetRecord()))
        throwBuffered(code, L"DupRecord");
    if (const uint32_t code = target.MakeDynamic())
        throwBuffered(code, L"MakeDynamic");
    // Buffered cards are edited as plain words, whatever their delimiter says.
    target.setReadable(true);
}

BufferedCard::BufferedCard(DBWallet::WalletDatabase* wallet, const DDCardRec& cardRecord, AttachedFileManager* files,
                           bool byReference)
    : m_byReference(byReference)
{
    // Taken before the ids are set and the card is decrypted, so m_loaded keeps the record as the
    // wallet gave it.
    copyRecord(m_loaded, cardRecord);
    copyRecord(*this, cardRecord);
    if (files && wallet) {
        for (const bool isPicture : {true, false}) {
            const uint16_t field = isPicture ? PICTURE_ID : ATTACHMENT_ID;
            const uint16_t id = files->getFileId(*wallet, cardRecord, isPicture);
            // An id of 0 means that the card has no such file. The field is then deleted, so that
            // an id already in the record is not taken for one of this manager's.
            if (const uint32_t code = id ? PutShortField(field, id) : DeleteField(field))
                throwBuffered(code, L"SetShortField");
        }
    } else {
        deleteField(PICTURE_ID);
        deleteField(ATTACHMENT_ID);
    }
    // The name now lives in the manager's entry. Without a manager or wallet, the copy has neither
    // path nor id and so no files at all.
    deleteField(PICTURE_PATH);
    deleteField(ATTACHMENT_PATH);
    // A card from a locked wallet stays encrypted; asking it for its protected fields makes
    // syncedFields throw.
    if (wallet && wallet->isUnlocked() && IsEncrypted()) {
        if (const uint32_t code = Decrypt(*wallet))
            throwBuffered(code, L"Decrypt");
    }
}

BufferedCard::BufferedCard(const BufferedCard& card, bool keepFileIds, bool byReference) : m_byReference(byReference)
{
    // The state to go back to is the source as it is now, edits included, not the source's own
    // m_loaded. Ids removed below are still in m_loaded, so revertToLoaded would bring them back.
    copyRecord(m_loaded, card);
    copyRecord(*this, card);
    if (!keepFileIds) {
        deleteField(PICTURE_ID);
        deleteField(ATTACHMENT_ID);
    }
}

void BufferedCard::assignFrom(const BufferedCard& card)
{
    // As in the copying constructor, the source's present state also becomes the one that
    // revertToLoaded restores.
    m_byReference = card.m_byReference;
    copyRecord(m_loaded, card);
    copyRecord(*this, card);
}

std::wstring BufferedCard::getName() const
{
    const uint16_t* name = GetFieldPtr(NAME);
    // A card without a name gets a substitute text here, while reference passes an empty name on
    // and leaves the wording to cardReference.
    return name ? utf16ToWString(reinterpret_cast<const char16_t*>(name)) : resourceText(IDS_NONAME);
}

std::wstring BufferedCard::reference(bool startsSentence) const
{
    const uint16_t* name = GetFieldPtr(NAME);
    return cardReference(name ? utf16ToWString(reinterpret_cast<const char16_t*>(name)) : std::wstring(),
                         startsSentence);
}

bool BufferedCard::isEncrypted() const { return IsEncrypted(); }

void BufferedCard::getProtectedHash(uint8_t hash[16]) const
{
    // Zeros are the answer for a card without a hash, and they fill the rest when the stored one
    // is shorter than 16 bytes.
    std::memset(hash, 0, kHashBytes);
    const uint16_t* block = GetBinaryFieldPtr(PROTECTED_HASH);
    if (!block)
        return;
    // The first word counts itself, so a block of 9 words holds (9 - 1) * 2 = 16 bytes. A longer
    // one is cut to fit the caller's array.
    const size_t bytes = std::min<size_t>(kHashBytes, (static_cast<size_t>(block[0]) - 1) * 2);
    std::memcpy(hash, block + 1, bytes);
}

// Points at the id word and not at the payload, the form that fieldsEqual and setFieldFrom take.
// Null when the card lacks the field.
const uint16_t* BufferedCard::findField(uint16_t id) const
{
    const uint16_t* payload = GetFieldPtr(id);
    return payload ? payload - 1 : nullptr;
}

CardInfo BufferedCard::makeCardInfo() const
{
    return {getCategoryId(), static_cast<int64_t>(GetShortcutSourceId()), getName()};
}

std::vector<uint16_t> BufferedCard::listSyncedFields(bool includeProtected) const
{
    // Ids come in record order, and one that occurs twice in the record is listed twice.
    std::vector<uint16_t> ids;
    for (const auto& [id, field] : syncedFields(includeProtected))
        ids.push_back(id);
    return ids;
}

// The pointers lead into this card's own record, so they must not be used after the card has been
// edited.
std::vector<std::pair<uint16_t, const uint16_t*>> BufferedCard::syncedFields(bool includeProtected) const
{
    SyncedFieldLister lister(includeProtected);
    const uint32_t code = ListFields(lister);
    // Tested before the code, because a walk ended by an opaque delimiter also returns kStopWalk
    // and would pass for a success below.
    if (lister.encrypted)
        throwFormatted(IDS_SYNCEXCEPTION_CANTLISTPROTECTEDFIELDSINENCRYPTEDCARD);
    if (code != 0 && code != kStopWalk)
        throwFormatted(IDS_SYNCEXCEPTION_PROBLEMENUMERATINGFIELDS, static_cast<int>(code));
    // The list is a member of a local object, which a plain return would copy.
    return std::move(lister.fields);
}

void BufferedCard::setCategoryId(int64_t id)
{
    // Throws DBWalletSyncException, which is given the code itself as well as the text, unlike the
    // other setters here.
    if (const uint32_t code = SetLongLongField(PARENT_ID, static_cast<uint64_t>(id)))
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_UNABLETOSETCATEGORYID,
                                    static_cast<int>(code));
}

void BufferedCard::assignNewId()
{
    // cardsEqual and versionDigest pass over the value of CARD_ID, so a new id alone does not make
    // the card count as changed.
    if (const uint32_t code = SetLongLongField(CARD_ID, DBWallet::newUniqueId()))
        throwFormatted(IDS_SYNCEXCEPTION_UNABLETOSETCARDID, static_cast<int>(code));
}

void BufferedCard::setFieldFrom(const uint16_t* field)
{
    // The field must not lie in this card's own record: it is read again after DeleteField has
    // changed that record.
    const uint16_t id = field[0];
    const uint16_t type = fieldType(id);
    const uint32_t words = type == TYPE_DELIMITER ? 0 : payloadWords(id, field + 1);
    // Refused before anything is deleted, so the card keeps its old value. Delimiters end up here
    // too.
    if (words == 0)
        throwFormatted(IDS_SYNCEXCEPTION_UNKNOWNFIELDTYPE, unsigned(type), unsigned(id));
    // Deleted first so that the card does not hold the field twice. If the insert then fails, the
    // old value is gone.
    uint32_t code = DeleteField(id);
    if (code == 0)
        code = InsertField(id, words, field + 1);
    if (code)
        throwFormatted(IDS_SYNCEXCEPTION_UNABLETOSETFIELD, static_cast<int>(code), unsigned(type), unsigned(id));
}

void BufferedCard::deleteField(uint16_t id)
{
    // The constructors call this for fields that a card may lack, so it relies on DeleteField
    // returning 0 when there is nothing to delete.
    if (const uint32_t code = DeleteField(id))
        throwBuffered(code, L"DeleteField");
}

void BufferedCard::copyProtectedPart(const BufferedCard& from)
{
    // The old hash and the old protected part go first. If the source has no protected part, this
    // card is then left without one as well.
    deleteField(PROTECTED_HASH);
    if (const uint32_t code = StripEncryptedPart())
        throwBuffered(code, L"StripEncryptedPart");
    const uint16_t* start = nullptr;
    uint32_t length = 0;
    if (!from.GetEncryptedPart(start, length))
        return;
    if (const uint32_t code = SetEncryptedPart(start, length))
        throwFormatted(IDS_SYNCEXCEPTION_UNABLETOADDENCRYPTEDFIELDS, static_cast<int>(code));
    // The hash has to move along with the part it describes, since comparisons see protected
    // content through it alone. A source that has the part but no hash is an error.
    const uint16_t* hash = from.GetBinaryFieldPtr(PROTECTED_HASH);
    if (!hash)
        throwFormatted(IDS_SYNCEXCEPTION_FROMCARDHASNOPROTECTEDHASH);
    if (const uint32_t code = SetBinaryField(PROTECTED_HASH, hash))
        throwFormatted(IDS_SYNCEXCEPTION_UNABLETOADDPROTECTEDHASH, static_cast<int>(code));
}

void BufferedCard::updateProtectedHash()
{
    // Needed after an edit of protected fields: with the old hash, cardsEqual and versionDigest
    // would not see the change.
    if (const uint32_t code = UpdateProtectedHash())
        throwFormatted(IDS_SYNCEXCEPTION_UNABLETOUPDATEPROTECTEDHASH, static_cast<int>(code));
}

void BufferedCard::markEncrypted()
{
    // Sets the mark and encrypts nothing itself. From then on, a field walk that reaches the
    // delimiter ends with an exception.
    if (const uint32_t code = PutShortField(DELIMITER, DELIMITER_OPAQUE))
        throwBuffered(code, L"PutShortField");
}

// For a card read from a wallet this also undoes the exchange of files for ids and the decryption,
// as m_loaded was copied before both.
void BufferedCard::revertToLoaded() { copyRecord(*this, m_loaded); }

bool BufferedCard::hasFileIds() const
{
    // 0 can stand for "no file" because ids from the manager have their top bit set.
    return ShortFieldValue(PICTURE_ID) != 0 || ShortFieldValue(ATTACHMENT_ID) != 0;
}

void BufferedCard::writeFiles(DBWallet::WalletDatabase& wallet, const AttachedFileManager& files)
{
    writeFile(wallet, files, true);
    writeFile(wallet, files, false);
}

void BufferedCard::writeFile(DBWallet::WalletDatabase& wallet, const AttachedFileManager& files, bool isPicture)
{
    const uint16_t field = isPicture ? PICTURE_ID : ATTACHMENT_ID;
    const uint16_t id = ShortFieldValue(field);
    if (id == 0)
        return;
    // The id has a meaning only together with its manager, so it is taken off the card before the
    // file itself is written.
    deleteField(field);
    const AttachedFileManager::Entry& entry = files.getEntry(id);
    // No embedded file means a linked one. A linked picture is written back as its path, while a
    // linked attachment is refused with an exception that names the card.
    if (!entry.embeddedFile) {
        if (!isPicture)
            throw SyncException(IDS_SYNCEXCEPTION_LINKEDATTACHMENT, reference(true).c_str());
        if (const uint32_t code = SetCharField(PICTURE_PATH, entry.name.c_str()))
            throwBuffered(code, L"SetCharField");
        return;
    }
    const int slot = isPicture ? SLOT_PICTURE : SLOT_ATTACHMENT;
    const AttachedFileManager::LoadedFile& loaded = *entry.embeddedFile;
    const DBWallet::EmbeddedFileBuffer& file = loaded.file;
    // A file read still encrypted moves as its stored record, whose head names the plain content:
    // sealing it again would hide that content under a head of the cipher bytes. Only wallets of
    // one key are merged locked. A decrypted file is always encrypted again, never stored plain.
    uint32_t code = 0;
    // By reference, the slot gets just the identity and the name, with none of the file's content.
    // Otherwise the form in which the file was loaded decides: a stored record goes over as it is,
    // and plain content is encrypted for the target wallet.
    if (m_byReference)
        code = AttachEmbeddedRecord(wallet, slot, loaded.identity, entry.name.c_str());
    else if (!loaded.decrypted)
        code = EmbedStoredRecord(wallet, slot, file.record(), entry.name.c_str());
    else
        code = EmbedFileData(wallet, slot, file.payload(), file.length(), entry.name.c_str(), true);
    // Lack of room has a message of its own; other codes are put into the general one as numbers.
    if (code == kBufferNoMoreRoom)
        throw SyncException(IDS_SYNCEXCEPTION_UPDATEORADDEMBEDDED_NOMORESPACE);
    if (code)
        throw SyncException(IDS_SYNCEXCEPTION_UPDATEORADDEMBEDDED, static_cast<int>(code));
}

bool BufferedCard::fieldsEqual(const uint16_t* fieldA, const uint16_t* fieldB)
{
    // Two missing fields are equal; a missing one and a present one are not.
    if (!fieldA || !fieldB)
        return !fieldA && !fieldB;
    if (fieldA[0] != fieldB[0])
        return false;
    // Exactly the same value: the wallet's own comparison (made for sorting) folds case and takes a
    // text that begins another as equal, which would keep "Visa" from ever becoming "Visa 2" or
    // "visa" on the other side.
    const uint32_t words = payloadWords(fieldA[0], fieldA + 1);
    // For a type whose length is not known here, the wallet's own comparison has to decide.
    if (words == 0)
        return DDRecord::CompareFieldValues(fieldA[0], fieldA + 1, fieldB + 1) == 0;
    // The lengths are compared first, which keeps memcmp within both fields: "Visa" takes 5 words
    // and "Visa 2" takes 7, so they differ before a character is read.
    return words == payloadWords(fieldB[0], fieldB + 1) &&
           std::memcmp(fieldA + 1, fieldB + 1, words * sizeof(uint16_t)) == 0;
}

bool BufferedCard::cardsEqual(const BufferedCard& a, const BufferedCard& b)
{
    const uint16_t* hashA = a.findField(PROTECTED_HASH);
    const uint16_t* hashB = b.findField(PROTECTED_HASH);
    // The hashes stand for the protected fields, which are not walked below, so this check comes
    // first and can settle the matter early.
    if ((hashA == nullptr) != (hashB == nullptr))
        return false;
    if (hashA && !fieldsEqual(hashA, hashB))
        return false;

    // The fields as found in one walk of each record: looking each up by id again would walk the
    // record once per field.
    auto listA = a.syncedFields(false);
    // Both lists are local copies that are changed and sorted below; the cards themselves stay as
    // they are.
    auto listB = b.syncedFields(false);
    // Gives the position of the id in the list, or the list's end when it is not there.
    const auto hasId = [](const auto& list, uint16_t id) {
        return std::find_if(list.begin(), list.end(), [id](const auto& field) { return field.first == id; });
    };
    if (listA.size() != listB.size()) {
        const bool aLonger = listA.size() > listB.size();
        // References to the lists themselves, so an erase from the longer one shortens listA or
        // listB.
        auto& longer = aLonger ? listA : listB;
        const auto& shorter = aLonger ? listB : listA;
        const BufferedCard& longerCard = aLonger ? a : b;
        // A display flag of 0 on one side and none on the other says the same.
        if (longer.size() == shorter.size() + 1) {
            // Say one card lists 12 fields, among them DISPLAY_FLAGS with value 0, and the other
            // lists the same 11 without it. The flag is erased, and both lists have 11. The break
            // ends the loop because the lengths are equal again and the iterators into the list
            // are no longer valid.
            for (const uint16_t id : {FLEXIBLE_VIEW, DISPLAY_FLAGS}) {
                const auto at = hasId(longer, id);
                if (at != longer.end() && hasId(shorter, id) == shorter.end() && longerCard.ShortFieldValue(id) == 0) {
                    longer.erase(at);
                    break;
                }
            }
        }
        if (listA.size() != listB.size())
            return false;
    }
    for (auto* list : {&listA, &listB}) {
        // Sorted by id, so that the order of fields in the records does not matter. The sort must
        // be stable, or the first occurrence of a doubled field would not be the first in its run.
        std::stable_sort(list->begin(), list->end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        // A field listed twice is compared by its first occurrence, as a look-up by id finds it.
        for (size_t i = 1; i < list->size(); ++i)
            if ((*list)[i].first == (*list)[i - 1].first)
                (*list)[i].second = (*list)[i - 1].second;
    }
    for (size_t i = 0; i < listA.size(); ++i) {
        if (listA[i].first != listB[i].first)
            return false;
        // CARD_ID must be present in both cards, but its value may differ.
        if (listA[i].first != CARD_ID && !fieldsEqual(listA[i].second, listB[i].second))
            return false;
    }
    return true;
}

bool BufferedCard::filesEqual(const BufferedCard& a, const BufferedCard& b)
{
    // Ids are compared as numbers. Equal numbers stand for the same name and file only if both
    // cards got them from the same AttachedFileManager.
    return fieldsEqual(a.findField(PICTURE_ID), b.findField(PICTURE_ID)) &&
           fieldsEqual(a.findField(ATTACHMENT_ID), b.findField(ATTACHMENT_ID));
}

uint32_t BufferedCard::storedFilesDigest(const AttachedFileManager& files) const
{
    // Position 0 is the picture and position 1 the attachment. A slot without an id keeps its
    // default value and still goes into the digest.
    StoredDigests::StoredFile stored[2];
    for (const uint16_t field : {PICTURE_ID, ATTACHMENT_ID}) {
        const uint16_t id = ShortFieldValue(field);
        if (id == 0)
            continue;
        StoredDigests::StoredFile& file = stored[field == PICTURE_ID ? 0 : 1];
        const AttachedFileManager::Entry& entry = files.getEntry(id);
        file.name = entry.name;
        file.state =
            entry.embeddedFile ? StoredDigests::StoredFile::State::Embedded : StoredDigests::StoredFile::State::Linked;
        // The identity alone is taken, so two files with the same size and MD5 count as the same
        // here, whatever form they were loaded in.
        if (entry.embeddedFile)
            std::copy(std::begin(entry.embeddedFile->identity), std::end(entry.embeddedFile->identity),
                      file.head.begin());
    }
    return StoredDigests::filesOf(stored[0], stored[1]);
}

CardDigest BufferedCard::versionDigest(const AttachedFileManager* files) const
{
    auto fields = syncedFields(false);
    // Sorting makes the digest independent of the order of fields in the record, and being stable
    // it keeps the first occurrence in front for the check below.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    Sha256Context context;
    sha256Init(context);
    const auto add = [&](const uint16_t* field) {
        // The id word is hashed with the payload: a text field "abc" adds 1 + 4 words, which is 10
        // bytes.
        sha256Update(context, field, (1 + payloadWords(field[0], field + 1)) * sizeof(uint16_t));
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto [id, field] = fields[i];
        // As the comparison sees it: a field's first occurrence, a display flag of 0 as none.
        if ((i > 0 && fields[i - 1].first == id) || id == CARD_ID || id == PICTURE_ID || id == ATTACHMENT_ID)
            continue;
        if ((id == FLEXIBLE_VIEW || id == DISPLAY_FLAGS) && ShortFieldValue(id) == 0)
            continue;
        add(field);
    }
    // Brings the protected fields into the digest, which the walk above has left out.
    if (const uint16_t* hash = findField(PROTECTED_HASH))
        add(hash);
    for (const uint16_t id : {PICTURE_ID, ATTACHMENT_ID}) {
        // Without a manager an id cannot be resolved, so the digest then covers the fields alone
        // and differs from one made with files if the card has any.
        const uint16_t fileId = files ? ShortFieldValue(id) : 0;
        if (fileId == 0)
            continue;
        const AttachedFileManager::Entry& entry = files->getEntry(fileId);
        // The field id goes in first, so that the same file as picture and as attachment gives
        // different digests.
        sha256Update(context, &id, sizeof id);
        // The length in front of the name marks where the name ends and the bytes of the file
        // begin.
        const uint64_t nameSize = entry.name.size();
        sha256Update(context, &nameSize, sizeof nameSize);
        sha256Update(context, entry.name.data(), entry.name.size() * sizeof(wchar_t));
        // A file still encrypted under its wallet's key differs by wallet: the copy then counts as
        // changed, and stays.
        const AttachedFileManager::LoadedFile* file = entry.embeddedFile;
        // 0 is a linked file, 1 a decrypted one and 2 one still encrypted, so a linked file and an
        // empty embedded one of the same name differ.
        const uint8_t kind = !file ? 0 : file->decrypted ? 1 : 2;
        sha256Update(context, &kind, sizeof kind);
        if (file && file->file.length())
            sha256Update(context, file->file.payload(), file->file.length());
    }
    uint8_t digest[kSha256DigestSize];
    sha256Final(context, digest);
    CardDigest kept;
    // Keeps the leading bytes of the SHA-256 value, as many as a CardDigest holds, which must not
    // be more than kSha256DigestSize.
    std::memcpy(kept.data(), digest, kept.size());
    return kept;
}

} // namespace Sync
