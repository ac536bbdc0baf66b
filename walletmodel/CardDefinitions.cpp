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
    m_definitions = QJsonDocument::fromJson(file.readAll()).object();
}

QJsonArray CardDefinitions::cardTypeList() const { return m_definitions["Card Types"].toArray(); }

QJsonObject CardDefinitions::definitionForCardId(uint32_t cardId) const
{
    for (const QJsonValue& value : m_definitions["Card Types"].toArray()) {
        const QJsonObject definition = value.toObject();
        if (definition["CardID"].toInteger(-1) == cardId)
            return definition;
    }
    return {};
}

QString CardDefinitions::nameForCardId(uint32_t cardId) const
{
    return definitionForCardId(cardId)["CardType"].toString(QString());
}

QJsonArray CardDefinitions::fieldListForCardId(uint32_t cardId) const
{
    return definitionForCardId(cardId)["Field Types"].toArray();
}

QJsonObject CardDefinitions::fieldDefinitionForCardId(uint32_t cardId, uint32_t fieldId) const
{
    for (const QJsonValue& value : fieldListForCardId(cardId)) {
        const QJsonObject field = value.toObject();
        if (field["FieldId"].toInteger(-1) == fieldId)
            return field;
    }
    return {};
}

QString CardDefinitions::labelForCardId(uint32_t cardId, uint32_t fieldId) const
{
    const QJsonObject field = fieldDefinitionForCardId(cardId, fieldId);
    const QJsonValue label = field["FieldLabel"];
    return label.isString() ? label.toString() : field["FieldName"].toString(QString());
}

QString CardDefinitions::nameForCardId(uint32_t cardId, uint32_t fieldId) const
{
    return fieldDefinitionForCardId(cardId, fieldId)["FieldName"].toString(QString());
}

bool CardDefinitions::isShowingForCardId(uint32_t cardId, uint32_t fieldId) const
{
    return fieldDefinitionForCardId(cardId, fieldId)["ShowOnCard"].toBool();
}

const QStringList& CardDefinitions::fieldTypeNameList()
{
    static const QStringList names = [] {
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
