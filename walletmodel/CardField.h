#pragma once
#include "base/qt/KeyValueObservable.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class CardObject;
class WalletError;

// One field of a card: its identifier, type, label and name, and its value as stored (a Date
// field holds the colon-joined halves of FieldDate's count). Changes are written through the
// owning card at once, or collected while the card's changes are suspended; the change mask
// tells which aspects still wait to be written.
class CardField : public KeyValueObservable, public std::enable_shared_from_this<CardField> {
public:
    static constexpr uint64_t kLabelChanged = 1;
    static constexpr uint64_t kValueChanged = 4;
    static constexpr uint64_t kTypeChanged = 8;
    static constexpr uint32_t kDateType = 11;

    // A null value means none. The field has no owner and is not shown on the card face.
    CardField(QString value, QString name, QString label, uint32_t fieldId, uint32_t type);
    // The value is a decrypted secret: wiped when the field goes.
    ~CardField() override;

    const QString& label() const { return m_label; }
    const QString& name() const { return m_name; }
    [[nodiscard]] uint32_t type() const { return m_type; }
    [[nodiscard]] uint32_t fieldId() const { return m_fieldId; }
    std::shared_ptr<CardObject> owner() const { return m_owner.lock(); }
    void setOwner(const std::shared_ptr<CardObject>& owner) { m_owner = owner; }
    bool showOnCard() const { return m_showOnCard; }
    void setShowOnCard(bool show) { m_showOnCard = show; }
    const QString& rawDBValue() const { return m_value; }
    uint64_t changeMask() const { return m_changeMask; }

    // The value: a QDateTime (UTC) for a Date field, else the stored string; invalid for none.
    QVariant objectValue() const;
    // Stores and writes the value (a date for a Date field, else a string) with an undo step.
    void setObjectValue(const QVariant& value);
    // The value as text (a date in the short date style, in UTC); null for none.
    QString stringValue() const;

    // Both set label and name to the text and write the label.
    void setLabel(const QString& label);
    void setName(const QString& name);
    void setType(uint32_t type);

    // Write one aspect through the owner; a failure is reported with the field as sender.
    bool updateLabel();
    bool updateValue();
    bool updateType();
    // Writes label, type and value, each only when its mask bit is set; stops at a failure.
    bool saveChanges();
    void changeWasSaved(uint64_t mask) { m_changeMask &= ~mask; }

    QString typeLabel() const;
    // The owner's card-type definition of this field; empty without an owner.
    QJsonObject fieldDefinition() const;
    bool isCreditCardNumber() const;

    // Undo of a value change: asks the document to select the card, then sets the value of the
    // card's field with that identifier (the field objects may have been reloaded meanwhile).
    static void revertObjectValue(CardObject& card, uint32_t fieldId, const QVariant& value);

    // Moves a stored date by the local offset from UTC and the 1904 to 1970 span: mends dates
    // written by old versions. Only the cached value changes.
    void fixDateValue();

protected:
    bool announcesKey(const std::string& key) const override;

private:
    void setLabelAndName(const QString& text);
    bool writeThroughOwner(bool (CardObject::*writer)(CardField&, WalletError*));

    QString m_label;
    QString m_name;
    uint32_t m_fieldId;
    uint32_t m_type;
    QString m_value;
    std::weak_ptr<CardObject> m_owner;
    bool m_showOnCard = false;
    uint64_t m_changeMask = 0;
};
