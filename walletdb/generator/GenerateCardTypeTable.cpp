// Turns resources/BuiltInCardTypes.json into the engine's constant card-type table.
// Usage: GenerateCardTypeTable <input.json> <output.cpp>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "GenerateCardTypeTable: %s\n", qPrintable(message));
    std::exit(1);
}

uint32_t parseId(const QJsonValue& value, const QString& where)
{
    bool ok = false;
    const uint32_t id = value.toString().toUInt(&ok, 16);
    if (!ok || id > 0xFFFF)
        fail(where + ": field id is not a 16-bit hexadecimal number");
    return id;
}

QString wide(const QString& text) { return "L\"" + text + "\""; }

QString hex(uint32_t id) { return "0x" + QString::number(id, 16).toUpper(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        fail("usage: GenerateCardTypeTable <input.json> <output.cpp>");
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly))
        fail("cannot read " + input.fileName());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    if (document.isNull())
        fail("invalid JSON: " + error.errorString());
    const QJsonObject root = document.object();

    const int fieldTypeCount = root["fieldTypes"].toArray().size();
    const QJsonObject choiceLists = root["choiceLists"].toObject();
    const QJsonArray cardTypes = root["cardTypes"].toArray();
    const int defaultType = root["defaultType"].toInt(-1);
    if (fieldTypeCount == 0)
        fail("no field types");

    QString out;
    QTextStream s(&out);
    s << "// Generated from resources/BuiltInCardTypes.json by GenerateCardTypeTable; do not edit.\n"
      << "#include \"walletdb/CardTypeDefinition.h\"\n\nnamespace DBWallet {\n\nnamespace {\n\n";

    for (auto it = choiceLists.begin(); it != choiceLists.end(); ++it) {
        const QJsonArray keys = it.value().toArray();
        if (keys.isEmpty())
            fail("choice list " + it.key() + " is empty");
        s << "const wchar_t* const kChoices_" << it.key() << "[] = {\n";
        for (const QJsonValue& key : keys)
            s << "    " << wide(key.toString()) << ",\n";
        s << "};\n\n";
    }

    QStringList entries;
    int defaultIndex = -1;
    QSet<int> seenTypes;
    for (int index = 0; index < cardTypes.size(); ++index) {
        const QJsonObject type = cardTypes[index].toObject();
        const int number = type["type"].toInt(-1);
        const QString where = QString("card type %1").arg(number);
        if (number < 0 || seenTypes.contains(number))
            fail(where + ": missing or repeated type number");
        seenTypes.insert(number);
        if (number == defaultType)
            defaultIndex = index;
        const QString name = type["name"].toString();
        if (!name.startsWith("IDS_CT_"))
            fail(where + ": name key must begin with IDS_CT_");

        QStringList fields;
        QSet<uint32_t> seenIds;
        auto addField = [&](uint32_t id, int fieldType, const QString& label, const QString& choices) {
            if (seenIds.contains(id))
                fail(where + ": field " + hex(id) + " listed twice");
            seenIds.insert(id);
            if (fieldType < 0 || fieldType >= fieldTypeCount)
                fail(where + ": unknown field type");
            if (!label.startsWith("IDS_FIELDLABEL_"))
                fail(where + ": label key must begin with IDS_FIELDLABEL_");
            QString choiceText = "nullptr, 0";
            if (!choices.isEmpty()) {
                if (!choiceLists.contains(choices))
                    fail(where + ": unknown choice list " + choices);
                choiceText = QString("kChoices_%1, %2").arg(choices).arg(choiceLists[choices].toArray().size());
            }
            fields << QString("    {%1, %2, %3, %4},\n").arg(hex(id)).arg(fieldType).arg(wide(label), choiceText);
        };
        for (const QJsonValue& value : type["fields"].toArray()) {
            const QJsonObject field = value.toObject();
            addField(parseId(field["id"], where), field["type"].toInt(-1), field["label"].toString(),
                     field["choices"].toString());
        }
        if (type.contains("details")) {
            const QJsonObject details = type["details"].toObject();
            const uint32_t first = parseId(details["firstId"], where);
            const int count = details["count"].toInt(0);
            if (count <= 0)
                fail(where + ": detail count must be positive");
            for (int i = 0; i < count; ++i)
                addField(first + i, 0, QString("IDS_FIELDLABEL_DETAIL%1").arg(i + 1), QString());
        }
        if (fields.isEmpty())
            fail(where + ": no fields");

        s << "const FieldDefinition kFields" << number << "[] = {\n" << fields.join("") << "};\n\n";
        entries << QString("    {%1, %2, %3, kFields%1, %4},\n")
                       .arg(number)
                       .arg(wide(name))
                       .arg(type["icon"].toInt())
                       .arg(fields.size());
    }
    if (defaultIndex < 0)
        fail("the default type is not in the table");

    s << "} // namespace\n\nconst CardTypeDefinition kBuiltInCardTypes[] = {\n"
      << entries.join("") << "};\n\n"
      << "const uint32_t kBuiltInCardTypeCount = " << entries.size() << ";\n\n"
      << "const CardTypeDefinition& kDefaultCardTypeDefinition = kBuiltInCardTypes[" << defaultIndex << "];\n\n"
      << "} // namespace DBWallet\n";
    s.flush();

    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(out.toUtf8()) < 0)
        fail("cannot write " + output.fileName());
    return 0;
}
