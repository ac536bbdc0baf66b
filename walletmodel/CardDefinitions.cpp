/*
 * Reads a JSON list of card types in the constructor and indexes it on two levels: card id to
 * CardType, then field id to the field's JSON object. The private lookups cardType() and field()
 * return a pointer into those hashes, or null for an unknown id. The public lookups by id build on
 * them and turn null into an empty value, so callers need no check for unknown ids.
 */
#include "walletmodel/CardDefinitions.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

namespace {

const char* const kBundleCardTypes = ":/bundle/CardTypes.json";

} // namespace

const CardDefinitions& CardDefinitions::sharedDefinitions()
{
    static const CardDefinitions shared;
    return shared;
}

CardDefinitions::CardDefinitions(const QString& path)
{
    QFile file(path.isEmpty() ? QString::fromLatin1(kBundleCardTypes) : path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Text that doesn't parse gives a null document, whose object() is empty, so the loop runs
    // zero times.
    m_definitions = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& value : m_definitions["Card Types"].toArray()) {
        const QJsonObject definition = value.toObject();
        // A missing or non-integer id becomes -1 and is skipped. The range test must precede the
        // cast: 4294967297 would otherwise wrap to card id 1.
        const qint64 cardId = definition["CardID"].toInteger(-1);
        if (cardId < 0 || cardId > UINT32_MAX || m_cardTypes.contains(uint32_t(cardId)))
            continue;
        CardType& entry = m_cardTypes[uint32_t(cardId)];
        entry.definition = definition;
        entry.fields = definition["Field Types"].toArray();
        for (const QJsonValue& fieldValue : entry.fields) {
            const QJsonObject field = fieldValue.toObject();
            // This list stays parallel to the fields array, duplicates included. FieldIds 2,
            // missing, 2 give the list 2, 0, 2 but a single entry, 2, in fieldsById.
            entry.fieldIds.append(field["FieldId"].toInt());
            // Read again with -1 as the default, because the 0 above doesn't tell a missing id
            // from a real 0.
            const qint64 fieldId = field["FieldId"].toInteger(-1);
            if (fieldId >= 0 && fieldId <= UINT32_MAX && !entry.fieldsById.contains(uint32_t(fieldId)))
                entry.fieldsById.insert(uint32_t(fieldId), field);
        }
    }
}

QJsonArray CardDefinitions::cardTypeList() const { return m_definitions["Card Types"].toArray(); }

const CardDefinitions::CardType* CardDefinitions::cardType(uint32_t cardId) const
{
    const auto found = m_cardTypes.constFind(cardId);
    // The pointer stays valid because nothing is inserted after construction.
    return found == m_cardTypes.constEnd() ? nullptr : &*found;
}

const QJsonObject* CardDefinitions::field(uint32_t cardId, uint32_t fieldId) const
{
    const CardType* type = cardType(cardId);
    if (!type)
        return nullptr;
    const auto found = type->fieldsById.constFind(fieldId);
    return found == type->fieldsById.constEnd() ? nullptr : &*found;
}

QJsonObject CardDefinitions::definitionForCardId(uint32_t cardId) const
{
    const CardType* type = cardType(cardId);
    return type ? type->definition : QJsonObject();
}

QString CardDefinitions::nameForCardId(uint32_t cardId) const
{
    const CardType* type = cardType(cardId);
    return type ? type->definition["CardType"].toString(QString()) : QString();
}

QJsonArray CardDefinitions::fieldListForCardId(uint32_t cardId) const
{
    const CardType* type = cardType(cardId);
    return type ? type->fields : QJsonArray();
}

const QList<int>& CardDefinitions::fieldIdsForCardId(uint32_t cardId) const
{
    // Static because a reference is returned; a local list would be gone by then.
    static const QList<int> none;
    const CardType* type = cardType(cardId);
    return type ? type->fieldIds : none;
}

QJsonObject CardDefinitions::fieldDefinitionForCardId(uint32_t cardId, uint32_t fieldId) const
{
    const QJsonObject* definition = field(cardId, fieldId);
    return definition ? *definition : QJsonObject();
}

QString CardDefinitions::labelForCardId(uint32_t cardId, uint32_t fieldId) const
{
    const QJsonObject* definition = field(cardId, fieldId);
    if (!definition)
        return QString();
    // An empty label is still a string and is returned as it is; only a missing or non-string one
    // falls back to the name.
    const QJsonValue label = (*definition)["FieldLabel"];
    return label.isString() ? label.toString() : (*definition)["FieldName"].toString(QString());
}

QString CardDefinitions::nameForCardId(uint32_t cardId, uint32_t fieldId) const
{
    const QJsonObject* definition = field(cardId, fieldId);
    return definition ? (*definition)["FieldName"].toString(QString()) : QString();
}

bool CardDefinitions::isShowingForCardId(uint32_t cardId, uint32_t fieldId) const
{
    const QJsonObject* definition = field(cardId, fieldId);
    return definition && (*definition)["ShowOnCard"].toBool();
}

const QStringList& CardDefinitions::fieldTypeNameList()
{
    // Translated once, on the first call, so translators must be installed before it; a later
    // language change has no effect here.
    static const QStringList names = [] {
        // The position is the type number: 0 is Text, 11 is Date, the same as
        // CardField::kDateType. Reordering would rename stored types.
        const char* const keys[] = {"Text",
                                    "Hidden",
                                    "Web Link",
                                    "eMail",
                                    "Phone Number",
                                    "Table",
                                    "Logo",
                                    "Fillgate Web Link",
                                    "Fillgate Username",
                                    "Fillgate Password",
                                    "Numeric",
                                    "Date"};
        QStringList list;
        for (const char* key : keys)
            list << QCoreApplication::translate("CardDefinitions", key);
        return list;
    }();
    return names;
}

QString CardDefinitions::fieldTypeName(int64_t type)
{
    const QStringList& names = fieldTypeNameList();
    return names[type < 0 || type >= names.size() ? 0 : type];
}
