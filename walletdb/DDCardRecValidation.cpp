/*
 * Checks a card against the rules of its card type and answers a result code plus, where one field
 * is to blame, that field's id. ValidateCard runs the checks in order: decryption first, then the
 * card type, which later checks need. The field checks share a pattern: a lister walks the record
 * through ListFields, stops at the first bad field and keeps its id. From such a walk, 0 means no
 * hit, DDR_ENUMERATION_STOPPED means the lister holds one, and other codes mean the walk failed.
 * With fix set, some unwanted fields are deleted instead of reported.
 */
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cwchar>
#include <initializer_list>

namespace DBWallet {

namespace {

constexpr uint32_t kFreeFormCard = 2;
constexpr uint32_t kRoundsOfFixes = 50;
// The first field number of an own label: the label of card field 22.
constexpr uint16_t kFirstLabelNumber = (DDCardRec::LABEL_BASE & 0x0FFF) + 22;

bool isNonEmpty(uint16_t id, const uint16_t* payload)
{
    switch (DDRecord::fieldType(id)) {
    case DDRecord::TYPE_SHORT:
    case DDRecord::TYPE_DELIMITER: return payload[0] != 0;
    case DDRecord::TYPE_LONG: return payload[0] != 0 || payload[1] != 0;
    case DDRecord::TYPE_INT64: return payload[0] || payload[1] || payload[2] || payload[3];
    case DDRecord::TYPE_TEXT: return payload[0] != 0;
    // The first word of a block is its length in words, itself included, so a length of 1 is a
    // block without data.
    case DDRecord::TYPE_BINARY: return payload[0] > 1;
    default: return false;
    }
}

// The card field an own field type or own label belongs to; any other field stands for itself.
uint16_t cardFieldOf(uint16_t id)
{
    const uint16_t number = DDRecord::fieldNumber(id);
    const uint16_t type = DDRecord::fieldType(id);
    // Both cases subtract OWN_TYPE_BASE, so label numbers and own type numbers have to run in
    // parallel. The own type numbered OWN_TYPE_BASE + 30 gives 0x801E, which is card field 30.
    if ((type == DDRecord::TYPE_SHORT && number >= DDCardRec::OWN_TYPE_BASE) ||
        (type == DDRecord::TYPE_TEXT && number >= kFirstLabelNumber))
        return uint16_t(0x8000 + number - DDCardRec::OWN_TYPE_BASE);
    return id;
}

bool isNumericText(const uint16_t* text)
{
    // Only the characters are tested, not their order: "1,250.00" passes and "12a" fails. The loop
    // ends before the closing zero, which wcschr would otherwise find in the set.
    for (; *text; ++text)
        if (!std::wcschr(L"0123456789.,- ", wchar_t(*text)))
            return false;
    return true;
}

// Two unsigned numbers joined by ":".
bool isDateText(const uint16_t* text)
{
    // Captures the pointer by reference, so each call moves it past a run of digits and tells
    // whether there was at least one. For "12:2025" the first call stops at the colon and the
    // second at the closing zero; "12:" fails because its second run is empty.
    auto digits = [&text] {
        const uint16_t* start = text;
        while (*text >= u'0' && *text <= u'9')
            ++text;
        return text != start;
    };
    if (!digits() || *text != u':')
        return false;
    ++text;
    return digits() && *text == 0;
}

// The first field a shortcut may not carry.
class AnyFieldsInvalidForShortcutsFldLister : public DDRecFldLister {
public:
    uint32_t ListField(uint16_t id, const uint16_t*) override
    {
        // An allow-list: a field not named here ends the walk even if its value is empty.
        for (uint16_t allowed :
             {DDCardRec::CARD_TYPE, DDCardRec::ICON, DDCardRec::DELIMITER, DDCardRec::NAME, DDCardRec::CUSTOM_ICON_NAME,
              DDCardRec::FIRST_CARD_FIELD, DDCardRec::NOTES, DDCardRec::PARENT_ID, DDCardRec::SHORTCUT_SOURCE_ID,
              DDCardRec::CARD_ID, DDCardRec::PROTECTED_HASH, DDCardRec::RANDOM_BLOCK, DDRecord::END_MARKER})
            if (id == allowed)
                return RESULT_OK;
        field = id;
        return DDR_ENUMERATION_STOPPED;
    }
    uint16_t field = 0;
};

// The first numeric or date card field whose text is not one.
class AnyFieldsInvalidForFieldKindFldLister : public DDRecFldLister {
public:
    explicit AnyFieldsInvalidForFieldKindFldLister(const DDCardRec& card) : m_card(card) {}
    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        // An empty text passes, so a numeric or date field may be left blank.
        if (DDRecord::fieldType(id) != DDRecord::TYPE_TEXT || DDRecord::fieldNumber(id) < 22 || payload[0] == 0)
            return RESULT_OK;
        const uint32_t type = m_card.GetFieldType(id);
        if ((type == FieldTypeNumeric && !isNumericText(payload)) || (type == FieldTypeDate && !isDateText(payload))) {
            field = id;
            return DDR_ENUMERATION_STOPPED;
        }
        return RESULT_OK;
    }
    uint16_t field = 0;

private:
    const DDCardRec& m_card;
};

// The first filled field of the protected part that the card type does not know.
class AnyFieldsInvalidForCardKindFldLister : public DDRecFldLister {
public:
    AnyFieldsInvalidForCardKindFldLister(uint32_t cardType, uint16_t skipId) : m_cardType(cardType), m_skipId(skipId) {}
    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        // Fields without a value pass, so an empty field left over from another card type is no
        // breach.
        if (DDRecord::fieldNumber(id) <= 21 || id == DDCardRec::NOTES || id == DDRecord::END_MARKER ||
            id == DDCardRec::FONT_SIZE || id == m_skipId || !isNonEmpty(id, payload))
            return RESULT_OK;
        // An own type or label is judged by its card field: it may stay only if the card type
        // defines that field.
        if (findFieldDefinition(m_cardType, cardFieldOf(id)))
            return RESULT_OK;
        field = id;
        return DDR_ENUMERATION_STOPPED;
    }
    uint16_t field = 0;

private:
    uint32_t m_cardType;
    uint16_t m_skipId;
};

} // namespace

uint32_t DDCardRec::FindInvalidFieldForShortcut(uint16_t& field) const
{
    AnyFieldsInvalidForShortcutsFldLister lister;
    const uint32_t code = ListFields(lister);
    field = lister.field;
    return code;
}

uint32_t DDCardRec::FindInvalidFieldValue(uint16_t& field) const
{
    AnyFieldsInvalidForFieldKindFldLister lister(*this);
    const uint32_t code = ListFields(lister);
    field = lister.field;
    return code;
}

uint32_t DDCardRec::FindInvalidFieldMark(uint16_t skipId, uint16_t& field) const
{
    // Cleared before the early return, so a card without a type does not leave an old id with the
    // caller.
    field = 0;
    uint32_t cardType = 0;
    if (!GetCardType(cardType))
        return DCR_NO_CARD_TYPE;
    AnyFieldsInvalidForCardKindFldLister lister(cardType, skipId);
    const uint32_t code = ListFields(lister);
    field = lister.field;
    return code;
}

uint32_t DDCardRec::ValidateCard(WalletDatabase& wallet, bool checkShortcutSource, bool fix, uint16_t& badField)
{
    badField = 0;
    // DeleteField refuses a record that does not own its words, so a fix needs the copy made
    // first.
    if (IsEncrypted() || fix) {
        if (uint32_t code = MakeDynamic())
            return code;
    }
    // Nothing later in the method encrypts the card again.
    if (uint32_t code = Decrypt(wallet))
        return code;

    uint32_t cardType = 0;
    if (!GetCardType(cardType))
        return DCR_NO_CARD_TYPE;
    if (IsShortcut()) {
        if (cardType != SHORTCUT_CARD_TYPE)
            return DCR_INVALID_SHORTCUT_CARD_TYPE;
        uint16_t field = 0;
        const uint32_t code = FindInvalidFieldForShortcut(field);
        if (code == DDR_ENUMERATION_STOPPED) {
            badField = field;
            return DCR_INVALID_SHORTCUT_CARD_TYPE;
        }
        if (code)
            return code;
        if (checkShortcutSource) {
            DDCardRec source;
            const uint32_t found = wallet.getCard(GetShortcutSourceId(), source);
            // The source has to be an ordinary card, so a shortcut to a shortcut is refused. Other
            // errors of getCard are passed on unchanged.
            if (found == DBW_RECORD_NOT_FOUND || (!found && source.IsShortcut()))
                return DCR_INVALID_SHORTCUT_SOURCE;
            if (found)
                return found;
        }
    }
    if (!FindField(PARENT_ID))
        return DCR_INVALID_CATEGORY;
    Category* parent = nullptr;
    // Only the result code counts here; the category itself is not used.
    if (uint32_t code = wallet.getCategory(LongLongFieldValue(PARENT_ID), parent))
        return code;
    if (!FindField(NAME))
        return DCR_MISSING_NAME;
    if (FindField(FONT_SIZE) && cardType != kFreeFormCard && cardType != SHORTCUT_CARD_TYPE) {
        if (!fix) {
            badField = FONT_SIZE;
            return DCR_FONTSIZE_INVALID_FOR_CARD_TYPE;
        }
        if (uint32_t code = DeleteField(FONT_SIZE))
            return code;
    }
    // Only a failing walk counts here; the values themselves are the user's.
    uint16_t field = 0;
    const uint32_t walk = FindInvalidFieldValue(field);
    if (walk && walk != DDR_ENUMERATION_STOPPED)
        return walk;

    // A deletion shifts the words behind the field, so each round starts a new walk. Rounds 0 to
    // 49 can delete one field each and round 50 only looks: 50 unwanted fields are all removed,
    // while a 51st is reported even with fix set.
    for (uint32_t round = 0;; ++round) {
        const uint32_t code = FindInvalidFieldMark(TYPE_27_FLAG, field);
        if (!code)
            break;
        if (code != DDR_ENUMERATION_STOPPED)
            return code;
        if (!fix || round == kRoundsOfFixes) {
            badField = field;
            return DCR_INVALID_FIELD_FOR_CARD;
        }
        if (uint32_t deleted = DeleteField(field))
            return deleted;
    }
    if (GetFileState(SLOT_ATTACHMENT) == FILE_LINKED)
        return DCR_LINKED_ATTACHMENT_NOT_SUPPORTED;
    return RESULT_OK;
}

} // namespace DBWallet
