/*
 * Keeps a field's value in memory and pushes edits through the owning card. A setter changes the
 * member, sets its mask bit and calls the matching update method, which reaches the card's writer
 * by way of writeThroughOwner(). The card writes to the wallet at once or, while it collects
 * changes, leaves the bit for a later saveChanges(). When an owned field's write fails, the setter
 * puts the old content back; without an owner the edit stays in memory.
 */
#include "walletmodel/CardField.h"

#include "base/QtStrings.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/FieldDate.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/UndoKeptText.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletError.h"
#include "walletmodel/WalletModelConstants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace {

// Seconds from 1 January 1904 to 1 January 1970, in count units.
constexpr uint64_t k1904To1970 = 20828448000000000ull;

// Announces a change of the owner's field list (when there is an owner) around one of the field's own.
template <typename Change>
void announce(CardObject* owner, CardField& field, const char* fieldKey, Change change)
{
    // The owner's notification encloses the field's, so the calls nest and close in reverse order.
    // They are completed even when change() returns early.
    if (owner)
        owner->willChangeValueForKey(CardKeys::FieldList);
    field.willChangeValueForKey(fieldKey);
    change();
    field.didChangeValueForKey(fieldKey);
    if (owner)
        owner->didChangeValueForKey(CardKeys::FieldList);
}

} // namespace

CardField::CardField(QString value, QString name, QString label, uint32_t fieldId, uint32_t type)
    : m_label(std::move(label)), m_name(std::move(name)), m_fieldId(fieldId), m_type(type), m_value(std::move(value))
{}

CardField::~CardField() { wipeString(m_value); }

QVariant CardField::objectValue() const
{
    // Null means no value, but an empty string is a value and gives a valid QVariant.
    if (m_value.isNull())
        return {};
    if (m_type != kDateType)
        return m_value;
    const std::optional<uint64_t> count = FieldDate::parse(m_value);
    return count ? QVariant(FieldDate::toDateTime(*count)) : QVariant();
}

QString CardField::stringValue() const
{
    if (m_type != kDateType)
        return m_value;
    const QVariant date = objectValue();
    if (!date.isValid())
        return {};
    // Without toUTC() a zone behind UTC would show midnight of 1 May as 30 April.
    return QLocale().toString(date.toDateTime().toUTC().date(), QLocale::ShortFormat);
}

void CardField::setObjectValue(const QVariant& value)
{
    QString stored;
    // The variant's type picks the format, not m_type. A string given to a Date field is stored
    // unchanged, which undo relies on when it hands back the stored text.
    if (value.typeId() == QMetaType::QDateTime)
        stored =
            value.toDateTime().isValid() ? FieldDate::format(FieldDate::fromDateTime(value.toDateTime())) : QString();
    else if (value.isValid())
        stored = value.toString();
    // QString treats null and empty as equal, so the null state is compared too: replacing no
    // value by "" is a change.
    if (stored == m_value && stored.isNull() == m_value.isNull())
        return;

    const std::shared_ptr<CardObject> card = owner();
    announce(card.get(), *this, CardFieldKeys::ObjectValue, [&] {
        const QString old = m_value;
        m_value = stored;
        m_changeMask |= kValueChanged;
        // Also false without an owner; then the new value and its mask bit stay.
        if (!updateValue()) {
            // What the wallet holds stays what the model shows.
            if (card)
                m_value = old;
            return;
        }
        // A failed edit never gets here, but a merely collected one does. The step holds ids
        // instead of pointers, and running it calls setObjectValue(), which registers the opposite
        // step.
        if (card && card->walletFile())
            card->walletFile()->registerUndo(
                card->objectid(), QCoreApplication::translate("CardField", "\"%1\" Edit").arg(m_name),
                [fieldId = m_fieldId, old = UndoKeptText(old)](WalletObject& object) {
                    if (object.isCard())
                        revertObjectValue(static_cast<CardObject&>(object), fieldId, old.text());
                });
    });
}

void CardField::setLabelAndName(const QString& text)
{
    const std::shared_ptr<CardObject> card = owner();
    announce(card.get(), *this, CardFieldKeys::Name, [&] {
        const QString oldLabel = std::exchange(m_label, text);
        const QString oldName = std::exchange(m_name, text);
        m_changeMask |= kLabelChanged;
        if (!updateLabel() && card) {
            m_label = oldLabel;
            m_name = oldName;
        }
    });
}

void CardField::setLabel(const QString& label) { setLabelAndName(label); }

void CardField::setName(const QString& name) { setLabelAndName(name); }

void CardField::setType(uint32_t type)
{
    const std::shared_ptr<CardObject> card = owner();
    // The value's key is announced because the type decides how objectValue() and stringValue()
    // read the same stored text.
    announce(card.get(), *this, CardFieldKeys::ObjectValue, [&] {
        const uint32_t oldType = std::exchange(m_type, type);
        m_changeMask |= kTypeChanged;
        if (!updateType() && card)
            m_type = oldType;
    });
}

bool CardField::writeThroughOwner(bool (CardObject::*writer)(CardField&, WalletError*))
{
    const std::shared_ptr<CardObject> card = owner();
    if (!card)
        return false;
    WalletError error(0);
    if ((card.get()->*writer)(*this, &error))
        return true;
    // The card's field writers only fill in the error; reporting it is left to this method.
    card->reportErrorToDelegate(error, this);
    return false;
}

bool CardField::updateLabel() { return writeThroughOwner(&CardObject::updateFieldLabel); }

bool CardField::updateValue() { return writeThroughOwner(&CardObject::updateFieldValue); }

bool CardField::updateType() { return writeThroughOwner(&CardObject::updateFieldType); }

bool CardField::saveChanges()
{
    // Call this once the card has stopped collecting; before that, the writers only flag the card
    // and keep the bits. A mask of 5 (1 + 4) writes label and value but not type.
    if ((m_changeMask & kLabelChanged) && !updateLabel())
        return false;
    if ((m_changeMask & kTypeChanged) && !updateType())
        return false;
    if ((m_changeMask & kValueChanged) && !updateValue())
        return false;
    return true;
}

QString CardField::typeLabel() const { return CardDefinitions::fieldTypeName(m_type); }

QJsonObject CardField::fieldDefinition() const
{
    const std::shared_ptr<CardObject> card = owner();
    if (!card)
        return {};
    // The definitions count from the base offset: field 0x8018 is looked up as 0x8018 - 0x8016 =
    // 2.
    return CardDefinitions::sharedDefinitions().fieldDefinitionForCardId(card->cardType(),
                                                                         m_fieldId - kCardFieldIdBaseOffset);
}

bool CardField::isCreditCardNumber() const
{
    const std::shared_ptr<CardObject> card = owner();
    return card && card->cardType() == kCreditCardType && m_fieldId == 0x8018;
}

void CardField::revertObjectValue(CardObject& card, uint32_t fieldId, const QVariant& value)
{
    // The card must belong to a wallet file here, as walletFile() is used unchecked.
    if (ModelHost* host = card.walletFile()->modelHost())
        host->selectObject(card.objectid());
    if (const std::shared_ptr<CardField> field = card.fieldById(fieldId))
        field->setObjectValue(value);
}

bool CardField::announcesKey(const std::string& key) const { return keyIsIn(CardFieldKeys::All, key); }

void CardField::fixDateValue()
{
    if (m_type != kDateType || m_value.isNull())
        return;
    const std::optional<uint64_t> count = FieldDate::parse(m_value);
    if (!count)
        return;
    // Today's offset is used, whatever applied on the stored date. A negative one, such as -3600,
    // wraps in uint64_t, and the modular sum still subtracts an hour. Each call shifts the date
    // again, so call it once per loaded value.
    const int64_t offset = QDateTime::currentDateTime().offsetFromUtc();
    m_value = FieldDate::format(*count + uint64_t(offset) * FieldDate::kUnitsPerSecond + k1904To1970);
}
