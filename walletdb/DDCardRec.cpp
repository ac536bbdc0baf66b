/*
 * Gives the fields of a DDRecord their meaning as a card: its type, shortcut source, icon, and the
 * type and label of each field. A field's own type and label are stored in companion fields, whose
 * ids are a base plus the field's number. Reads prefer what the card itself stores and fall back
 * to what its card type defines. New cards and shortcuts are built in place, step by step, and an
 * encrypted record is refused for that.
 */
#include "walletdb/DDCardRec.h"

#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

namespace {

constexpr uint32_t kLensPrescription = 27;
constexpr uint32_t kContactLens = 28;
// The card fields that FindFieldOfTypes looks at first, in order.
constexpr uint16_t kLastSearchedCardField = 0x8038;

uint16_t numberOf(uint16_t fieldId) { return DDRecord::fieldNumber(fieldId); }

} // namespace

DDCardRec::DDCardRec() = default;
DDCardRec::~DDCardRec() = default;

void DDCardRec::ClearRecord()
{
    DDRecord::ClearRecord();
    // Without this reset, an encrypted record loaded next into the same object would pass for
    // readable in InsertField.
    m_readable = false;
}

bool DDCardRec::IsEncrypted(uint16_t delimiterId) const
{
    uint16_t flags = 0;
    // A record lacking the delimiter field counts as not encrypted.
    return GetShortField(delimiterId, flags) && (flags & DELIMITER_OPAQUE);
}

uint32_t DDCardRec::InsertField(uint16_t id, uint32_t n, const uint16_t* payload)
{
    // The mask drops the lowest bit, so numbers are judged in pairs: 21 becomes 20 and passes,
    // while 22 and 23 both give 22 and are refused as long as the record is encrypted and not
    // readable.
    if ((numberOf(id) & 0xFFE) > 21 && IsEncrypted() && !m_readable)
        return DDR_DATAENCRYPTED;
    return DDRecord::InsertField(id, n, payload);
}

bool DDCardRec::GetCardType(uint32_t& type) const
{
    uint16_t stored = 0;
    if (GetShortField(CARD_TYPE, stored)) {
        type = stored;
        // Type 28 is never stored by SetCardType: it is written as 27 with the flag 0, and turned
        // back into 28 here.
        if (type == kLensPrescription && ShortFieldValue(TYPE_27_FLAG) == 0)
            type = kContactLens;
        return true;
    }
    // A stored type wins; only a card without one is recognised as a shortcut by its source id.
    if (LongLongFieldValue(SHORTCUT_SOURCE_ID) != 0) {
        type = SHORTCUT_CARD_TYPE;
        return true;
    }
    type = 0;
    return false;
}

uint32_t DDCardRec::SetCardType(uint32_t type)
{
    if (type == kLensPrescription || type == kContactLens) {
        if (uint32_t code = PutShortField(CARD_TYPE, uint16_t(kLensPrescription)))
            return code;
        return PutShortField(TYPE_27_FLAG, type == kLensPrescription ? 1 : 0);
    }
    if (uint32_t code = PutShortField(CARD_TYPE, uint16_t(type)))
        return code;
    // The flag only means something beside type 27; left over it would fail validation.
    return DeleteField(TYPE_27_FLAG);
}

bool DDCardRec::IsShortcut() const { return LongLongFieldValue(SHORTCUT_SOURCE_ID) != 0; }

uint64_t DDCardRec::GetShortcutSourceId() const { return LongLongFieldValue(SHORTCUT_SOURCE_ID); }

uint32_t DDCardRec::SetShortcutSourceId(uint64_t id)
{
    // This only redirects an existing shortcut; an ordinary card cannot be turned into one here.
    if (!IsShortcut())
        return DDR_FIELD_NOT_FOUND;
    return SetLongLongField(SHORTCUT_SOURCE_ID, id);
}

uint32_t DDCardRec::GetFieldType(uint16_t fieldId) const
{
    // The sum is kept in 32 bits so that a large field number is caught by the limit instead of
    // running into ids beyond 0x0FFF. The card's own type comes first, then its card type's
    // definition, and plain text when the card has no type.
    const uint32_t ownTypeId = uint32_t(OWN_TYPE_BASE) + numberOf(fieldId);
    uint16_t own = 0;
    if (ownTypeId <= 0x0FFF && GetShortField(uint16_t(ownTypeId), own))
        return own;
    uint32_t cardType = 0;
    if (!GetCardType(cardType))
        return FieldTypeText;
    return getFieldTypeForCardType(cardType, fieldId);
}

uint32_t DDCardRec::SetFieldType(uint16_t fieldId, uint16_t type)
{
    const uint32_t ownTypeId = uint32_t(OWN_TYPE_BASE) + numberOf(fieldId);
    if (ownTypeId > 0x0FFF)
        return DDR_INVALID_FIELD_TYPE;
    return PutShortField(uint16_t(ownTypeId), type);
}

bool DDCardRec::GetFieldLabel(uint16_t fieldId, wchar_t* buffer, size_t size) const
{
    const uint32_t labelId = uint32_t(LABEL_BASE) + numberOf(fieldId);
    // Past the label range the caller still gets an empty string, unless the buffer has no room
    // even for the terminator.
    if (labelId > 0x8FFF) {
        if (size)
            buffer[0] = 0;
        return false;
    }
    return GetCharField(uint16_t(labelId), buffer, size);
}

uint32_t DDCardRec::SetFieldLabel(uint16_t fieldId, const wchar_t* label)
{
    const uint32_t labelId = uint32_t(LABEL_BASE) + numberOf(fieldId);
    if (labelId > 0x8FFF)
        return DDR_INVALID_FIELD_TYPE;
    // A null label removes the stored one, whereas an empty string is passed on to be stored.
    return label ? SetCharField(uint16_t(labelId), label) : DeleteField(uint16_t(labelId));
}

namespace {

bool contains(const uint32_t* types, uint32_t count, uint32_t type)
{
    for (uint32_t i = 0; i < count; ++i)
        if (types[i] == type)
            return true;
    return false;
}

// Stops at the first own field type that is one of the wanted types.
class FindFirstFieldWithOneOfTypesFldLister : public DDRecFldLister {
public:
    FindFirstFieldWithOneOfTypesFldLister(const uint32_t* types, uint32_t count) : m_types(types), m_count(count) {}
    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        if (DDRecord::fieldType(id) != DDRecord::TYPE_SHORT || id < DDCardRec::OWN_TYPE_BASE)
            return RESULT_OK;
        if (!contains(m_types, m_count, payload[0]))
            return RESULT_OK;
        // Reverses the id computed in SetFieldType: OWN_TYPE_BASE + 5 leads back to field 0x8005.
        m_field = uint16_t(0x8000 + (id - DDCardRec::OWN_TYPE_BASE));
        // The special code ends the walk and also tells FindFieldOfTypes that a field was found.
        return DDR_ENUMERATION_STOPPED;
    }
    uint16_t field() const { return m_field; }

private:
    const uint32_t* m_types;
    uint32_t m_count;
    uint16_t m_field = 0;
};

} // namespace

uint16_t DDCardRec::FindFieldOfTypes(const uint32_t* types, uint32_t count) const
{
    uint32_t cardType = 0;
    // A card without a type gives 0 at once, even if some of its fields have types of their own.
    if (!GetCardType(cardType))
        return 0;
    for (uint16_t field = FIRST_CARD_FIELD; field <= kLastSearchedCardField; ++field) {
        const uint32_t defined = getFieldTypeForCardType(cardType, field);
        // The second test drops a field whose own type overrides the wanted one defined by the
        // card type.
        if (contains(types, count, defined) && GetFieldType(field) == defined)
            return field;
    }
    // Next come fields that match only through their own type. A walk that reaches its end or
    // fails gives 0, meaning no field.
    FindFirstFieldWithOneOfTypesFldLister lister(types, count);
    return ListFields(lister) == DDR_ENUMERATION_STOPPED ? lister.field() : 0;
}

uint32_t DDCardRec::SetIcon(uint16_t number)
{
    // The custom icon name goes first, so a card never ends up with a new number beside an old
    // name.
    if (uint32_t code = DeleteField(CUSTOM_ICON_NAME))
        return code;
    return PutShortField(ICON, number);
}

uint32_t DDCardRec::CreateCard(const wchar_t* name, uint64_t parentId, int32_t cardType, uint64_t cardId)
{
    // An encrypted source would have its cipher text taken for fields.
    if (IsEncrypted())
        return DDR_DATAENCRYPTED;
    // Each step runs only while the code is 0, so the first failure is returned, with the earlier
    // steps already applied to the record.
    uint32_t code = EnsureEndMarker();
    if (!code)
        code = PutShortField(DELIMITER, 0);
    if (!code)
        code = SetLongLongField(CARD_ID, cardId == ~uint64_t(0) ? newUniqueId() : cardId);
    if (!code)
        code = SetLongLongField(PARENT_ID, parentId);
    if (!code && name)
        code = SetCharField(NAME, name);
    // -1 leaves the type fields untouched, while 0 is a type like others and gets stored.
    if (!code && cardType != -1)
        code = SetCardType(uint32_t(cardType));
    if (!code)
        code = SetShortFieldBits(DISPLAY_FLAGS, NEW_CARD_FLAG, true);
    // A record duplicated from a shortcut would otherwise still point to that shortcut's source.
    if (!code)
        code = DeleteField(SHORTCUT_SOURCE_ID);
    // Last, so that it covers the type flag too.
    if (!code)
        code = UpdateProtectedHash();
    return code;
}

uint32_t DDCardRec::CreateFromRecord(const DDCardRec& source, const wchar_t* name, uint64_t parentId, uint64_t cardId)
{
    // The whole record is copied first; CreateCard then replaces the id and parent, and the name
    // unless it is null, in which case the source's name stays.
    if (uint32_t code = DupRecord(source.GetRecord()))
        return code;
    uint32_t cardType = 0;
    const bool known = source.GetCardType(cardType);
    return CreateCard(name, parentId, known ? int32_t(cardType) : -1, cardId);
}

uint32_t DDCardRec::CreateShortcut(const wchar_t* name, uint64_t parentId, uint64_t sourceCardId)
{
    if (IsEncrypted())
        return DDR_DATAENCRYPTED;
    uint32_t code = EnsureEndMarker();
    if (!code)
        code = PutShortField(DELIMITER, 0);
    if (!code)
        code = UpdateProtectedHash();
    if (!code)
        code = SetLongLongField(CARD_ID, newUniqueId());
    // No card type is written for a shortcut; GetCardType and IsShortcut recognise it by this
    // field being nonzero.
    if (!code)
        code = SetLongLongField(SHORTCUT_SOURCE_ID, sourceCardId);
    if (!code)
        code = SetLongLongField(PARENT_ID, parentId);
    if (!code && name)
        code = SetCharField(NAME, name);
    return code;
}

const CardFileChange* DDCardRec::GetFileChange(int slot) const
{
    // The slot is checked before it is used as an index; an unknown slot gives null, just like a
    // slot without a change.
    return slot == SLOT_ATTACHMENT || slot == SLOT_PICTURE ? m_fileChanges[slot].get() : nullptr;
}

void DDCardRec::SetFileChange(int slot, std::unique_ptr<CardFileChange> change)
{
    // The card takes ownership and frees any earlier change of the slot; for an unknown slot the
    // change passed in is destroyed on return.
    if (slot == SLOT_ATTACHMENT || slot == SLOT_PICTURE)
        m_fileChanges[slot] = std::move(change);
}

} // namespace DBWallet
