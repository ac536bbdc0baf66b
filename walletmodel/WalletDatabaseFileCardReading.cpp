/*
 * Answers questions about stored cards: names, fields, labels, icons and display properties. The
 * methods that need a card's contents have readCard fetch and decrypt it into a local record, and
 * take their answer from that, so nothing read is kept for the next call. Where a field has no
 * label of its own, CardDefinitions supplies one for the card's type. When readCard fails, its
 * caller reports the code and returns an empty answer such as a null string, zero, false or
 * nullopt.
 */
#include "base/QtStrings.h"
#include "base/SecureWipe.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDRecFldLister.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardRecordText.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <algorithm>
#include <vector>

namespace {

using DBWallet::DDCardRec;

// In characters, with room for the closing zero.
constexpr size_t kLabelSize = 256;
// The highest index above kCardFieldIdBaseOffset that UserFieldLister accepts, itself included.
constexpr int kLastFieldIndex = 77;
// Display flags of a card that has none of its own, from its type's definition.
constexpr uint16_t kBorderFlag = 0x0008;
constexpr uint16_t kRoundCornersFlag = 0x0004;
// A field id, not a flag: zero in that field means the effect is showing.
constexpr uint16_t kEffectOff = 0x0011;
constexpr uint16_t kUserText = 0x8007;

// Gives the default type when the card has none, not what the failed read may have left in the
// variable.
uint32_t cardTypeOf(const DDCardRec& card)
{
    uint32_t type = kDefaultCardType;
    return card.GetCardType(type) ? type : kDefaultCardType;
}

// The field's own label, null when it has none.
QString ownLabel(const DDCardRec& card, uint16_t fieldId)
{
    // A label the user gave is the card's own text: no copy stays in this frame.
    wchar_t label[kLabelSize] = {};
    const QString text = card.GetFieldLabel(fieldId, label, kLabelSize) ? QString::fromWCharArray(label) : QString();
    // Must follow the conversion above, which makes the copy that is returned. Only the buffer is
    // wiped; the returned string is the caller's to look after.
    cpplib::secureWipe(label, sizeof label);
    return text;
}

// The identifiers of the card's user fields, in record order.
class UserFieldLister : public DBWallet::DDRecFldLister {
public:
    uint32_t ListField(uint16_t id, const uint16_t*) override
    {
        // Only the low 12 bits are compared, so the type bits above them play no part. The
        // subtraction is done in int: an id below the base gives a negative index and is dropped
        // instead of wrapping to a large one.
        const int index = int(id & 0x0FFF) - int(kCardFieldIdBaseOffset & 0x0FFF);
        if (DBWallet::DDRecord::fieldType(id) == DBWallet::DDRecord::TYPE_TEXT && index >= 0 &&
            index <= kLastFieldIndex)
            ids.push_back(id);
        // Skipped fields return RESULT_OK as well, so that they do not end the walk.
        return DBWallet::RESULT_OK;
    }

    std::vector<uint16_t> ids;
};

// The fields a search reads, in record order, found in one walk over the record: a look-up per
// field walks the record from its start each time, and most fields a type defines are absent.
class SearchedFieldLister : public DBWallet::DDRecFldLister {
public:
    explicit SearchedFieldLister(const QList<int>& definitionIds) : m_definitionIds(definitionIds) {}

    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        // Here the whole id counts, unlike in UserFieldLister: its upper bits have to match those
        // of the base offset too.
        const bool defined = m_definitionIds.contains(int(id) - int(kCardFieldIdBaseOffset));
        // A look-up finds the first field of an id: so does the search.
        const bool seen = std::any_of(fields.begin(), fields.end(), [id](const Field& f) { return f.id == id; });
        // Notes are searched for every card, whether or not the type's definition lists them.
        if ((defined || id == DDCardRec::NOTES) && !seen)
            fields.push_back({id, payload, defined});
        return DBWallet::RESULT_OK;
    }

    struct Field {
        uint16_t id;
        // Points into the record being walked, so it holds only while that card lives and is not
        // changed.
        const uint16_t* payload;
        bool defined; // by the card's type, else the notes
    };
    std::vector<Field> fields;

private:
    const QList<int>& m_definitionIds;
};

// A field with its own label shows that label as label and name; else the definition's.
std::shared_ptr<CardField> makeField(const DDCardRec& card, uint32_t cardType, uint16_t fieldId, QString value)
{
    QString label = ownLabel(card, fieldId);
    QString name = label;
    if (label.isNull()) {
        const CardDefinitions& definitions = CardDefinitions::sharedDefinitions();
        // Definitions number their fields from zero, while records store the number plus
        // kCardFieldIdBaseOffset, so the offset comes off before each look-up.
        label = definitions.labelForCardId(cardType, fieldId - kCardFieldIdBaseOffset);
        name = definitions.nameForCardId(cardType, fieldId - kCardFieldIdBaseOffset);
    }
    return std::make_shared<CardField>(std::move(value), std::move(name), std::move(label), fieldId,
                                       card.GetFieldType(fieldId));
}

} // namespace

// Fetches a card ready for reading, decrypted if it was stored encrypted. It reports nothing
// itself, which leaves each caller to choose between reportCode and reportQuietly; on failure the
// record must not be used.
uint32_t WalletDatabaseFile::readCard(uint64_t cardId, DDCardRec& card)
{
    if (!m_database)
        return DBWallet::DBA_DATABASE_NOT_OPEN;
    uint32_t result = m_database->getCard(cardId, card);
    if (result == DBWallet::RESULT_OK && card.IsEncrypted())
        result = card.Decrypt(*m_database);
    return result;
}

QString WalletDatabaseFile::getNameForCard(uint64_t cardId)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return QString();
    }
    return CardRecordText::read(card, DDCardRec::NAME);
}

QString WalletDatabaseFile::readCardLines(uint64_t cardId, uint16_t fieldId)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportQuietly(result);
        return QString();
    }
    return CardRecordText::readLines(card, fieldId);
}

QString WalletDatabaseFile::getNotesForCard(uint64_t cardId) { return readCardLines(cardId, DDCardRec::NOTES); }

QString WalletDatabaseFile::getUserTextForCard(uint64_t cardId) { return readCardLines(cardId, kUserText); }

// There are two fallbacks: defaultValue is for a card that was read but lacks the field, while a
// card that cannot be read gives 0.
int64_t WalletDatabaseFile::getLongValueForCard(uint64_t cardId, uint16_t fieldId, int64_t defaultValue)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportQuietly(result);
        return 0;
    }
    uint32_t value = 0;
    // The unsigned value is widened, not sign-extended: a stored 0xFFFFFFFF comes back as
    // 4294967295 and cannot be mistaken for a default of -1.
    return card.GetLongField(fieldId, value) ? int64_t(value) : defaultValue;
}

int64_t WalletDatabaseFile::getCardColorScalarForCard(uint64_t cardId)
{
    // -1 lies outside the range of stored values, so a card without a background colour can be
    // told from one whose colour is 0.
    return getLongValueForCard(cardId, DDCardRec::BACKGROUND_COLOUR, -1);
}

int64_t WalletDatabaseFile::getTextColorScalarForCard(uint64_t cardId)
{
    return getLongValueForCard(cardId, DDCardRec::TEXT_COLOUR, 0);
}

// False also stands for a card that could not be read, so it does not prove that the card is an
// ordinary one.
bool WalletDatabaseFile::isShortcut(uint64_t cardId)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportQuietly(result);
        return false;
    }
    return card.IsShortcut();
}

uint64_t WalletDatabaseFile::getSourceCardIdForShortcut(uint64_t cardId)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return 0;
    }
    return card.GetShortcutSourceId();
}

bool WalletDatabaseFile::doesCardWithIdExist(uint64_t cardId)
{
    bool exists = false;
    // Both the call and its flag have to agree, so a failed look-up counts as absent. The card is
    // neither fetched nor decrypted.
    return m_database && m_database->doesCardExist(cardId, exists) == DBWallet::RESULT_OK && exists;
}

// Lists the text fields the card really holds, in record order. An empty list means a card without
// such fields; nullopt means that reading failed.
std::optional<CardFieldList> WalletDatabaseFile::getFieldListForCard(uint64_t cardId)
{
    DDCardRec card;
    uint32_t result = readCard(cardId, card);
    UserFieldLister lister;
    if (result == DBWallet::RESULT_OK)
        result = card.ListFields(lister);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    const uint32_t type = cardTypeOf(card);
    CardFieldList fields;
    for (uint16_t id : lister.ids)
        fields.append(makeField(card, type, id, CardRecordText::read(card, id)));
    return fields;
}

// Whether the card has the field is not tested: an object is made even for an absent one, with
// label and name from the definition.
std::shared_ptr<CardField> WalletDatabaseFile::getFieldObjectForCard(uint64_t cardId, uint16_t fieldId)
{
    DDCardRec card;
    if (const uint32_t result = readCard(cardId, card)) {
        reportCode(result);
        return nullptr;
    }
    const uint32_t type = cardTypeOf(card);
    auto field = makeField(card, type, fieldId, CardRecordText::readLines(card, fieldId));
    field->setShowOnCard(
        CardDefinitions::sharedDefinitions().isShowingForCardId(type, fieldId - kCardFieldIdBaseOffset));
    return field;
}

// Goes by the type's definition and not by the record: defined fields the card lacks are listed
// with a null value, and fields outside the definition are left out. getFieldListForCard does the
// reverse.
std::optional<CardFieldList> WalletDatabaseFile::getCompleteFieldListForCard(uint64_t cardId)
{
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    const uint32_t type = cardTypeOf(card);
    CardFieldList fields;
    for (const QJsonValue& entry : CardDefinitions::sharedDefinitions().fieldListForCardId(type)) {
        const QJsonObject definition = entry.toObject();
        const uint16_t fieldId = uint16_t(definition["FieldId"].toInt() + kCardFieldIdBaseOffset);
        QString value = CardRecordText::readLines(card, fieldId);
        // Makes an empty value null, so callers see absent and empty fields alike.
        if (value.isEmpty())
            value = QString();
        QString label = ownLabel(card, fieldId);
        QString name = label;
        if (label.isNull()) {
            // The name has to be set first, since it is the fallback for the label: a definition
            // with FieldName "PIN" and no FieldLabel gives "PIN" for both.
            name = definition["FieldName"].toString();
            label = definition["FieldLabel"].toString(name);
        }
        auto field = std::make_shared<CardField>(std::move(value), std::move(name), std::move(label), fieldId,
                                                 card.GetFieldType(fieldId));
        field->setShowOnCard(definition["ShowOnCard"].toBool());
        fields.append(field);
    }
    return fields;
}

// Looks for text in the fields the card's type defines and in the notes, ignoring case, and stops
// at the first hit. A card that cannot be read counts as no match.
bool WalletDatabaseFile::cardFieldsOrNotesHold(uint64_t cardId, const QString& text)
{
    DDCardRec card;
    if (const uint32_t result = readCard(cardId, card)) {
        reportQuietly(result);
        return false;
    }
    SearchedFieldLister searched(CardDefinitions::sharedDefinitions().fieldIdsForCardId(cardTypeOf(card)));
    // A broken field ends the walk: those before it are searched, as look-ups would find them.
    static_cast<void>(card.ListFields(searched));
    for (const auto& [fieldId, payload, defined] : searched.fields) {
        // The difference of the two pointers is the field's offset in 16-bit units, not bytes. It
        // spares a second search of the record for the field.
        QString value = CardRecordText::readLinesAt(card, uint32_t(payload - card.GetRecord()));
        // A date is searched as it is shown.
        if (defined && !value.isEmpty()) {
            if (const uint32_t fieldType = card.GetFieldType(fieldId); fieldType == CardField::kDateType) {
                const CardField date(std::move(value), QString(), QString(), fieldId, fieldType);
                value = date.stringValue();
            }
        }
        // The answer is taken before the wipe, which destroys the text, and the return comes after
        // it, so the value is wiped on a hit as well.
        const bool found = value.contains(text, Qt::CaseInsensitive);
        wipeString(value);
        if (found)
            return true;
    }
    return false;
}

std::optional<WalletIcon> WalletDatabaseFile::getIconForCard(uint64_t cardId)
{
    // Tested ahead of readCard so that a closed wallet gives nullopt without a report.
    if (!m_database)
        return std::nullopt;
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    const int32_t defaultNumber = DBWallet::getDefaultIconForCardType(cardTypeOf(card));
    uint16_t number = 0;
    // Read as signed: the 0xFFFF that updateCardIcon stores for an icon chosen by name becomes -1.
    // A card without the field gets the default of its type.
    const int32_t iconNumber = card.GetShortField(DDCardRec::ICON, number) ? int16_t(number) : defaultNumber;
    return WalletIcon(iconNumber, CardRecordText::read(card, DDCardRec::CUSTOM_ICON_NAME), defaultNumber);
}

std::optional<CardScalarProperties> WalletDatabaseFile::getScalarPropertiesForCard(uint64_t cardId)
{
    if (!m_database)
        return std::nullopt;
    DDCardRec card;
    const uint32_t result = readCard(cardId, card);
    if (result != DBWallet::RESULT_OK) {
        reportCode(result);
        return std::nullopt;
    }
    uint16_t flags = 0;
    // Stored flags win as a whole, even when they are 0. Only a card without the field takes them
    // from its definition: border and round corners together give 0x0008 | 0x0004 = 0x000C.
    if (!card.GetShortField(DDCardRec::DISPLAY_FLAGS, flags)) {
        const QJsonObject definition = CardDefinitions::sharedDefinitions().definitionForCardId(cardTypeOf(card));
        if (definition["CardBorder"].toBool())
            flags |= kBorderFlag;
        if (definition["RoundCorners"].toBool())
            flags |= kRoundCornersFlag;
    }
    CardScalarProperties properties(flags);
    // This field and kEffectOff record that something is off, so zero means on; FLEXIBLE_VIEW is
    // stored the plain way round.
    properties.setHasFillgateEnabled(card.ShortFieldValue(DDCardRec::FILLGATE_OFF) == 0);
    properties.setUsesFlexView(card.ShortFieldValue(DDCardRec::FLEXIBLE_VIEW) != 0);
    properties.setHasEffectShowing(card.ShortFieldValue(kEffectOff) == 0);
    properties.setBitmapPosition(card.ShortFieldValue(DDCardRec::PICTURE_POSITION));
    return properties;
}

std::optional<QStringList> WalletDatabaseFile::getUserNameList()
{
    if (!m_database)
        return std::nullopt;
    DBWallet::Wallet::UsernameList names;
    // A failure is not reported here. The caller can tell it from a wallet without user names,
    // which gives an empty list.
    if (m_database->collectUserNames(names) != DBWallet::RESULT_OK)
        return std::nullopt;
    QStringList list;
    for (const auto& entry : names)
        list.append(QString::fromStdWString(entry.name));
    return list;
}
