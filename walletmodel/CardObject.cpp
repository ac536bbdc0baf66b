/*
 * Loads a card's name, fields, notes, icon, colours and display switches from the wallet file when
 * first asked for, keeps them, and writes edits back. The card's own update methods go through
 * write(), those for a single field through writeField(). While m_changes exists, both only flag
 * what changed and report success; otherwise they write at once. After a failed write(), the
 * cached part is dropped or reread so that the card shows what the wallet holds, whereas a failed
 * field write is reported and rolled back by CardField.
 */
#include "walletmodel/CardObject.h"

#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

CardObject::CardObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet)
    : CardObject(std::move(name), kDefaultCardType, objectid, wallet)
{}

CardObject::CardObject(QString name, uint32_t type, uint64_t objectid, WalletDatabaseFile* wallet)
    : WalletObject(std::move(name), objectid, wallet), m_type(type)
{
    setIsCard(true);
}

CardObject::~CardObject() { purgeNotes(); }

QString CardObject::kind() const { return isShortcut() ? QStringLiteral("shortcut") : QStringLiteral("card"); }

QString CardObject::typeLabel() { return CardDefinitions::sharedDefinitions().nameForCardId(m_type); }

bool CardObject::isCreditCard() const { return m_type == kCreditCardType; }

bool CardObject::isPictureCard() const { return m_type == kPictureCardType; }

QString CardObject::name()
{
    // A null answer leaves m_nameLoaded false, so the next call asks again and the base class's
    // name serves meanwhile. An empty name counts as loaded.
    if (!m_nameLoaded && walletFile()) {
        const QString stored = walletFile()->getNameForCard(objectid());
        if (!stored.isNull()) {
            storeName(stored);
            m_nameLoaded = true;
        }
    }
    return WalletObject::name();
}

CardFieldList* CardObject::fieldList()
{
    if (!m_fieldList && walletFile()) {
        // No list at all means the read failed and is tried again next time; an empty list is a
        // result and is kept.
        std::optional<CardFieldList> fields = walletFile()->getCompleteFieldListForCard(objectid());
        if (fields) {
            // The card must be held by a shared_ptr by now. Otherwise lock() gives null, the
            // fields get no owner, and their writes return false.
            const auto self = std::static_pointer_cast<CardObject>(weak_from_this().lock());
            for (const auto& field : *fields)
                field->setOwner(self);
            m_fieldList = std::move(fields);
        }
    }
    // The pointer leads into the cache, so don't keep it beyond a purge of the field list.
    return m_fieldList ? &*m_fieldList : nullptr;
}

QString CardObject::notes()
{
    if (!m_notes && walletFile()) {
        const QString stored = walletFile()->getNotesForCard(objectid());
        if (!stored.isNull())
            m_notes = stored;
    }
    return m_notes.value_or(QString());
}

std::optional<WalletIcon> CardObject::icon()
{
    if (!m_icon && walletFile())
        m_icon = walletFile()->getIconForCard(objectid());
    return m_icon;
}

CardScalarProperties* CardObject::getScalarProperties()
{
    if (!m_properties && walletFile())
        m_properties = walletFile()->getScalarPropertiesForCard(objectid());
    return m_properties ? &*m_properties : nullptr;
}

uint64_t CardObject::cardColorScalar()
{
    // kNotLoaded marks a colour not yet read, and is also what the caller gets when there is no
    // wallet file.
    if (m_cardColorScalar == kNotLoaded && walletFile())
        m_cardColorScalar = uint64_t(walletFile()->getCardColorScalarForCard(objectid()));
    return m_cardColorScalar;
}

uint64_t CardObject::textColorScalar()
{
    if (m_textColorScalar == kNotLoaded && walletFile())
        m_textColorScalar = uint64_t(walletFile()->getTextColorScalarForCard(objectid()));
    return m_textColorScalar;
}

bool CardObject::isShortcut() const
{
    // False is a valid answer, so a separate flag records that the wallet was asked.
    if (!m_isShortcutInitialized && walletFile()) {
        m_isShortcut = walletFile()->isShortcut(objectid());
        m_isShortcutInitialized = true;
    }
    return m_isShortcut;
}

uint64_t CardObject::sourceCardId()
{
    // Here 0 itself means not read, so a card whose answer is 0 asks the wallet on each call.
    if (m_sourceCardId == 0 && walletFile())
        m_sourceCardId = walletFile()->getSourceCardIdForShortcut(objectid());
    return m_sourceCardId;
}

QString CardObject::paperCopyLocation()
{
    // Read afresh each time and never cached, so updatePaperCopyLocation() has nothing to restore
    // after a failure.
    return walletFile() ? walletFile()->getUserTextForCard(objectid()) : QString();
}

bool CardObject::isEmergencyResetCard() { return walletFile() && walletFile()->isEmergencyCard(objectid()); }

QString CardObject::keyValue(int index)
{
    // The index isn't checked; callers must keep it within kResetKeyFieldIds.
    const std::shared_ptr<CardField> field = fieldById(kResetKeyFieldIds[index]);
    return field ? field->stringValue() : QString();
}

// Display switches.

bool CardObject::hasBorder() { return getScalarProperties() && m_properties->hasBorder(); }
// In these getters getScalarProperties() has to come first: it fills m_properties, which the
// right-hand side dereferences. Without properties a switch reads as false and a number as 0.
bool CardObject::hasIconShowing() { return getScalarProperties() && m_properties->hasIconShowing(); }
bool CardObject::hasScrollBars() { return getScalarProperties() && m_properties->hasScrollBars(); }
bool CardObject::usesFlexView() { return getScalarProperties() && m_properties->usesFlexView(); }
bool CardObject::hasRoundCorners() { return getScalarProperties() && m_properties->hasRoundCorners(); }
bool CardObject::hasFillgateEnabled() { return getScalarProperties() && m_properties->hasFillgateEnabled(); }
bool CardObject::hasHiddenFieldShowing() { return getScalarProperties() && m_properties->hasHiddenFieldShowing(); }
bool CardObject::doesRememberHiddenFieldState()
{
    return getScalarProperties() && m_properties->doesRememberHiddenFieldState();
}
bool CardObject::hasEffectShowing() { return getScalarProperties() && m_properties->hasEffectShowing(); }
bool CardObject::hasStandardAppearance() { return getScalarProperties() && m_properties->hasStandardAppearance(); }
uint32_t CardObject::picturePosition() { return getScalarProperties() ? m_properties->bitmapPosition() : 0; }
uint32_t CardObject::downScalingType() { return getScalarProperties() ? m_properties->downScalingType() : 0; }

uint32_t CardObject::hiddenFieldState()
{
    // Remembering takes precedence: with both switches set the state is 2, not 1.
    if (doesRememberHiddenFieldState())
        return 2;
    return hasHiddenFieldShowing() ? 1 : 0;
}

// Fields.

std::shared_ptr<CardField> CardObject::fieldById(uint32_t fieldId)
{
    // Expects the full identifier, such as 0x8018, not the definition's FieldId 2. The first match
    // wins.
    if (CardFieldList* fields = fieldList())
        for (const auto& field : *fields)
            if (field->fieldId() == fieldId)
                return field;
    return nullptr;
}

CardFieldList CardObject::findFieldsWithType(uint32_t type)
{
    // The result is a separate list of the same field objects, so edits made through it reach the
    // card, and callers can change types while looping over it.
    CardFieldList found;
    if (CardFieldList* fields = fieldList())
        for (const auto& field : *fields)
            if (field->type() == type)
                found.append(field);
    return found;
}

std::shared_ptr<CardField> CardObject::findFirstFieldWithType(uint32_t type, bool onlySearchNonEmptyFields)
{
    // Emptiness is judged by the text here, so an empty string or an unreadable date is passed
    // over.
    if (CardFieldList* fields = fieldList())
        for (const auto& field : *fields)
            if (field->type() == type && (!onlySearchNonEmptyFields || !field->stringValue().isEmpty()))
                return field;
    return nullptr;
}

namespace {

CardFieldList fieldsShown(CardFieldList* fields, bool onCard, bool includeEmpty)
{
    CardFieldList shown;
    // Emptiness is judged by objectValue() here: a field holding an empty string still counts as
    // filled, while a null value or an unreadable date does not.
    if (fields)
        for (const auto& field : *fields)
            if (field->showOnCard() == onCard && (includeEmpty || field->objectValue().isValid()))
                shown.append(field);
    return shown;
}

} // namespace

CardFieldList CardObject::cardFaceFieldListIncludingEmptyFields(bool includeEmpty)
{
    return fieldsShown(fieldList(), true, includeEmpty);
}

CardFieldList CardObject::detailFieldListIncludingEmptyFields(bool includeEmpty)
{
    return fieldsShown(fieldList(), false, includeEmpty);
}

QList<KNFieldType> CardObject::allowableFieldTypes()
{
    // Table (5) and Logo (6) are not offered.
    QList<KNFieldType> types;
    // The numbers are positions in CardDefinitions::fieldTypeNameList(), and their order is the
    // order of the result: Fillgate Password (9) first, Web Link (2) last.
    for (uint32_t type : {9u, 8u, 7u, 11u, 3u, 1u, 10u, 4u, 0u, 2u})
        types.append(KNFieldType(type));
    return types;
}

void CardObject::setTitle(const QString& title, CardObject& card)
{
    const QJsonObject definition = CardDefinitions::sharedDefinitions().definitionForCardId(card.cardType());
    if (!definition.contains("TitleFieldId"))
        return;
    // TitleFieldId is a position in the "Field Types" array, not a FieldId. A position outside the
    // array yields an empty object, which the next test turns away.
    const QJsonObject titleField = definition["Field Types"].toArray()[definition["TitleFieldId"].toInt()].toObject();
    if (!titleField.contains("FieldId"))
        return;
    // Goes from the definition's numbering to the card's: FieldId 1 becomes 1 + 0x8016 = 0x8017.
    // The mask keeps the result within the 16 bits that the field writers pass on.
    const auto field = card.fieldById(uint32_t(titleField["FieldId"].toInt() + kCardFieldIdBaseOffset) & 0xFFFF);
    if (field)
        field->setObjectValue(title);
}

// Keeps each Fillgate type on one field of the card at most. If field 0x8018 becomes type 9,
// another field that had type 9 turns into type 1; fieldId names the field that keeps the type.
void CardObject::unsetCurrentFillgateFieldType(uint32_t type, uint32_t fieldId)
{
    uint32_t plainType;
    switch (type) {
    case 7: plainType = 2; break; // Fillgate Web Link → Web Link
    case 8: plainType = 0; break; // Fillgate Username → Text
    case 9: plainType = 1; break; // Fillgate Password → Hidden
    default: return;
    }
    // setType() comes back here through updateFieldType(), but with a plain type, which takes the
    // default branch and ends the recursion.
    for (const auto& field : findFieldsWithType(type))
        if (field->fieldId() != fieldId)
            field->setType(plainType);
}

void CardObject::fixDateValues()
{
    if (CardFieldList* fields = fieldList())
        for (const auto& field : *fields)
            field->fixDateValue();
}

// Writers.

bool CardObject::write(void (CardChanges::*flag)(bool), const std::function<bool(WalletError*)>& writeToFacade,
                       const std::function<void()>& restore)
{
    // Collecting counts as success: the new value stays in the cache and the flag records that it
    // still has to be written, or restored by restoreFlagged().
    if (m_changes) {
        (m_changes.get()->*flag)(true);
        return true;
    }
    if (!walletFile())
        return false;
    WalletError error(DBWallet::RESULT_OK);
    if (writeToFacade(&error))
        return true;
    // The report goes out before the restore, so while it is handled the card still shows the
    // value that failed.
    reportErrorToDelegate(error, this);
    restore();
    return false;
}

void CardObject::restoreStoredName()
{
    const QString stored = walletFile() ? walletFile()->getNameForCard(objectid()) : QString();
    // With no stored name to return to, the current one stays, and name() will ask the wallet
    // again.
    if (stored.isNull()) {
        m_nameLoaded = false;
        return;
    }
    // Set before setName(), so that a call of name() made during it doesn't read the wallet again.
    m_nameLoaded = true;
    WalletObject::setName(stored);
}

void CardObject::restoreStored(const std::set<std::string>& keys, const std::function<void()>& purge)
{
    // Every key is announced before the purge, while observers can still read the old values.
    // After it, a getter loads the stored state again.
    for (const auto& key : keys)
        willChangeValueForKey(key);
    purge();
    for (const auto& key : keys)
        didChangeValueForKey(key);
}

void CardObject::restoreStoredProperties()
{
    // The switches share one CardScalarProperties object, so purging it affects them all and each
    // of their keys is announced.
    restoreStored({CardKeys::DisplaySwitches.begin(), CardKeys::DisplaySwitches.end()},
                  [this] { purgeScalarProperties(); });
}

// Takes back collected edits part by part; parts without a flag keep their caches.
void CardObject::restoreFlagged(const CardChanges& changes)
{
    if (changes.changeName())
        restoreStoredName();
    // Purging the list gives up the field objects along with their pending mask bits. Code that
    // outlives this should find its field again by identifier, as CardField's undo does.
    if (changes.changeField())
        restoreStored({CardKeys::FieldList}, [this] { purgeFieldList(); });
    if (changes.changeNotes())
        restoreStored({CardKeys::Notes}, [this] { purgeNotes(); });
    if (changes.changeIcon())
        restoreStored({CardKeys::Icon}, [this] { purgeIcon(); });
    if (changes.changeScalarProperties())
        restoreStoredProperties();
    if (changes.changeCardColor())
        restoreStored({CardKeys::CardColorScalar}, [this] { purgeCardColorScalar(); });
    if (changes.changeTextColor())
        restoreStored({CardKeys::TextColorScalar}, [this] { purgeTextColorScalar(); });
    if (changes.changeAttachment())
        restoreStored({CardKeys::Attachment}, [this] { purgeAttachment(); });
}

bool CardObject::updateName()
{
    // The new name must already be in the cache: with nothing loaded, name() would fetch the
    // stored name and send it straight back.
    return write(
        &CardChanges::setChangeName,
        [this](WalletError* error) { return walletFile()->updateCardName(objectid(), name(), error); },
        [this] { restoreStoredName(); });
}

bool CardObject::updateNotes()
{
    return write(
        &CardChanges::setChangeNotes,
        [this](WalletError* error) { return walletFile()->updateCardNotes(objectid(), notes(), error); },
        [this] { restoreStored({CardKeys::Notes}, [this] { purgeNotes(); }); });
}

bool CardObject::updateIcon()
{
    return write(
        &CardChanges::setChangeIcon,
        [this](WalletError* error) {
            // m_icon is read directly because icon() would reload the stored icon when the cache
            // is empty. An empty cache writes a default WalletIcon instead.
            return walletFile()->updateCardIcon(objectid(), m_icon.value_or(WalletIcon()), error);
        },
        [this] { restoreStored({CardKeys::Icon}, [this] { purgeIcon(); }); });
}

bool CardObject::updateScalarProperties()
{
    // Properties that were never loaded can't have been edited, so this is a success. It also
    // guards the dereference in the writer below.
    if (!m_properties)
        return true;
    return write(
        &CardChanges::setChangeScalarProperties,
        [this](WalletError* error) {
            return walletFile()->updateCardScalarProperties(objectid(), *m_properties, error);
        },
        [this] { restoreStoredProperties(); });
}

bool CardObject::updateCardColorScalar()
{
    return write(
        &CardChanges::setChangeCardColor,
        [this](WalletError* error) {
            // The colour must have been loaded or set before, since the cast would also cut
            // kNotLoaded down to 32 bits and send it.
            return walletFile()->updateCardColorScalar(objectid(), uint32_t(m_cardColorScalar), error);
        },
        [this] { restoreStored({CardKeys::CardColorScalar}, [this] { purgeCardColorScalar(); }); });
}

bool CardObject::updateTextColorScalar()
{
    return write(
        &CardChanges::setChangeTextColor,
        [this](WalletError* error) {
            return walletFile()->updateCardTextColorScalar(objectid(), uint32_t(m_textColorScalar), error);
        },
        [this] { restoreStored({CardKeys::TextColorScalar}, [this] { purgeTextColorScalar(); }); });
}

// Unlike write(), this neither reports nor restores: the error goes back to
// CardField::writeThroughOwner(), which reports it, and the calling setter restores its member.
bool CardObject::writeField(CardField& field, uint64_t maskBit, WalletError* error,
                            const std::function<bool(WalletError*)>& writeToFacade)
{
    // While suspended the field keeps its mask bit, so saveChanges writes it later.
    if (m_changes) {
        m_changes->setChangeField(true);
        return true;
    }
    // The bit is cleared even if the write below fails; a setter in CardField then puts the old
    // content back.
    field.changeWasSaved(maskBit);
    if (!walletFile())
        return false;
    return writeToFacade(error);
}

bool CardObject::updateFieldValue(CardField& field, WalletError* error)
{
    return writeField(field, CardField::kValueChanged, error, [&](WalletError* e) {
        // Sends the stored text, not objectValue(), so a date travels in its count form.
        return walletFile()->updateCardFieldValue(objectid(), uint16_t(field.fieldId()), field.rawDBValue(), e);
    });
}

bool CardObject::updateFieldLabel(CardField& field, WalletError* error)
{
    return writeField(field, CardField::kLabelChanged, error, [&](WalletError* e) {
        return walletFile()->updateCardFieldLabel(objectid(), uint16_t(field.fieldId()), field.label(), e);
    });
}

bool CardObject::updateFieldType(CardField& field, WalletError* error)
{
    // Other fields give up a Fillgate type before this one is written with it, so the wallet
    // doesn't hold it twice in between. While changes are collected this waits until saveChanges()
    // calls here again.
    if (!m_changes)
        unsetCurrentFillgateFieldType(field.type(), field.fieldId());
    return writeField(field, CardField::kTypeChanged, error, [&](WalletError* e) {
        return walletFile()->updateCardFieldType(objectid(), uint16_t(field.fieldId()), field.type(), e);
    });
}

bool CardObject::updatePaperCopyLocation(const QString& location)
{
    // m_changes is not consulted, so the location is written at once even while other edits are
    // being collected.
    if (!walletFile())
        return false;
    WalletError error(DBWallet::RESULT_OK);
    if (walletFile()->updateCardUserText(objectid(), location, &error))
        return true;
    reportErrorToDelegate(error, this);
    return false;
}

std::set<std::string> CardObject::keyPathsForValuesAffectingValueForKey(const std::string& key) const
{
    // A change of a returned key counts as a change of the key asked about. Corners, for instance,
    // has no notification of its own here and follows HasRoundCorners.
    if (key == CardKeys::Corners)
        return {CardKeys::HasRoundCorners};
    if (key == CardKeys::AppearanceStyle)
        return {CardKeys::HasStandardAppearance};
    if (key == CardKeys::CardColor)
        return {CardKeys::CardColorScalar};
    if (key == CardKeys::TextColor)
        return {CardKeys::TextColorScalar};
    // Name, notes and attachment are not in this set, so an observer of AllProps has to watch
    // those separately.
    if (key == CardKeys::AllProps)
        return {CardKeys::FieldList,
                CardKeys::Icon,
                CardKeys::HasBorder,
                CardKeys::HasIconShowing,
                CardKeys::HasScrollBars,
                CardKeys::UsesFlexView,
                CardKeys::HasRoundCorners,
                CardKeys::HasHiddenFieldShowing,
                CardKeys::DoesRememberHiddenFieldState,
                CardKeys::HasEffectShowing,
                CardKeys::HasStandardAppearance,
                CardKeys::DownScalingType,
                CardKeys::CardColor,
                CardKeys::TextColor,
                CardKeys::Picture,
                CardKeys::PicturePosition};
    return WalletObject::keyPathsForValuesAffectingValueForKey(key);
}

bool CardObject::announcesKey(const std::string& key) const { return keyIsIn(CardKeys::All, key); }
