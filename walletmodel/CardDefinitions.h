#pragma once
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The application's card-type list: one definition per built-in card type ("CardID", "CardType",
// display attributes, "Field Types"), read from the bundle's "CardTypes" resource or from a given
// file. Each card type's definition and fields are indexed once, when the list is read, so a
// lookup neither scans nor converts JSON; the list never changes afterwards, so lookups are safe
// from any thread. The first definition of a card type, and its first field of an id, count; a
// missing definition answers an empty object, a missing text a null string.
class CardDefinitions {
public:
    // The one instance over the bundle's list, made on first use.
    static const CardDefinitions& sharedDefinitions();

    // An empty path reads the bundle's list. A file that cannot be read or parsed gives no
    // definitions.
    explicit CardDefinitions(const QString& path = QString());

    const QJsonObject& definitions() const { return m_definitions; }
    QJsonArray cardTypeList() const;
    QJsonObject definitionForCardId(uint32_t cardId) const;
    QString nameForCardId(uint32_t cardId) const;
    QJsonArray fieldListForCardId(uint32_t cardId) const;
    // The "FieldId" of each entry of the type's field list, in its order (0 where one has none).
    const QList<int>& fieldIdsForCardId(uint32_t cardId) const;
    // fieldId is the definition's "FieldId": the card field's identifier less 0x8016.
    QJsonObject fieldDefinitionForCardId(uint32_t cardId, uint32_t fieldId) const;
    // "FieldLabel", else "FieldName".
    QString labelForCardId(uint32_t cardId, uint32_t fieldId) const;
    QString nameForCardId(uint32_t cardId, uint32_t fieldId) const;
    bool isShowingForCardId(uint32_t cardId, uint32_t fieldId) const;

    // The localized names of the twelve field types, in type order.
    static const QStringList& fieldTypeNameList();
    // The name of a type; a type outside the list answers the name of type 0.
    static QString fieldTypeName(int64_t type);

private:
    struct CardType {
        QJsonObject definition;
        QJsonArray fields;
        QList<int> fieldIds;
        QHash<uint32_t, QJsonObject> fieldsById;
    };
    const CardType* cardType(uint32_t cardId) const;
    const QJsonObject* field(uint32_t cardId, uint32_t fieldId) const;

    QJsonObject m_definitions;
    QHash<uint32_t, CardType> m_cardTypes;
};
