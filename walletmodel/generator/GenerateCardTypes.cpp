// Turns resources/BuiltInCardTypes.json (the engine's card types) and the English "DBWallet"
// string table into the application's card-type list "CardTypes.json": one definition per type
// with its display name, display attributes and field definitions.
// Usage: GenerateCardTypes <BuiltInCardTypes.json> <DBWallet.strings> <CardTypes.json>

#include "base/posix/StringTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// The lowest identifier parseId accepts and the base that field() subtracts, so the output counts
// its field ids from 0.
constexpr uint32_t kFirstFieldId = 0x8016;

// The display attributes the source may set. checkedDisplay stops the run on any other, so a
// misspelt one cannot slip into the output.
const QSet<QString> kDisplayKeys = {"CardBorder",   "RoundCorners", "TemplateBorder", "TemplateRoundCorners",
                                    "CardGradient", "ShowIcon",     "FlexView",       "TextColor",
                                    "CardColor"};

// Ends the program with status 1. Being noreturn, it lets callers go on without a return of their
// own.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "GenerateCardTypes: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray readFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read " + file.fileName());
    return file.readAll();
}

// Takes hexadecimal text from 8016 to FFFF. A JSON number instead of a string reads as empty text
// and fails too; `where` names the place in the message.
uint32_t parseId(const QJsonValue& value, const QString& where)
{
    bool ok = false;
    const uint32_t id = value.toString().toUInt(&ok, 16);
    if (!ok || id < kFirstFieldId || id > 0xFFFF)
        fail(where + ": field id is not a user field id");
    return id;
}

// Builds the output in one pass over the source's card types. The constructor checks and keeps the
// display defaults, the overrides by type number and the title labels; cardTypes() then calls
// definition() for each type, which draws on them and on the string table. Any inconsistency ends
// the program through fail, so no half-built list is returned.
class Generator {
public:
    Generator(const QJsonObject& source, platformlibposix::StringTable strings)
        : m_source(source), m_strings(std::move(strings))
    {
        // A missing section reads as an empty object or array, so leaving one out is no error.
        const QJsonObject display = source["cardDisplay"].toObject();
        m_defaults = checkedDisplay(display["defaults"].toObject(), "defaults");
        const QJsonObject byType = display["byType"].toObject();
        for (auto it = byType.begin(); it != byType.end(); ++it)
            m_overrides.insert(it.key().toInt(), checkedDisplay(it.value().toObject(), "byType " + it.key()));
        for (const QJsonValue& label : display["titleLabels"].toArray())
            m_titleLabels.insert(label.toString());
    }

    QJsonObject cardTypes() const
    {
        QJsonArray definitions;
        QSet<int> listed;
        for (const QJsonValue& value : m_source["cardTypes"].toArray()) {
            const QJsonObject type = value.toObject();
            listed.insert(type["type"].toInt(-1));
            definitions.append(definition(type));
        }
        // Checked after the loop, when all type numbers are known; an override with a mistyped
        // number would otherwise have no effect and go unnoticed.
        for (auto it = m_overrides.begin(); it != m_overrides.end(); ++it)
            if (!listed.contains(it.key()))
                fail(QString("display override for unknown card type %1").arg(it.key()));
        return QJsonObject{{"Card Types", definitions}};
    }

private:
    static QJsonObject checkedDisplay(const QJsonObject& attributes, const QString& where)
    {
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            if (!kDisplayKeys.contains(it.key()))
                fail(where + ": unknown display attribute " + it.key());
        return attributes;
    }

    QString text(const QString& key, const QString& where) const
    {
        const QString value = m_strings.text(key);
        // A null string counts as missing and stops the run; one that is empty but not null
        // passes.
        if (value.isNull())
            fail(where + ": no English text for " + key);
        return value;
    }

    QJsonObject field(uint32_t id, int fieldType, const QString& labelKey, bool showOnCard, const QJsonArray& values,
                      const QString& where) const
    {
        // The identifier is written as an offset: 0x8018 becomes 2. "Values" appears just for a
        // field with choices.
        QJsonObject field{{"FieldId", int(id - kFirstFieldId)},
                          {"FieldType", fieldType},
                          {"FieldName", text(labelKey, where)},
                          {"ShowOnCard", showOnCard}};
        if (!values.isEmpty())
            field["Values"] = values;
        return field;
    }

    QJsonArray choiceTexts(const QString& listName, const QString& where) const
    {
        QJsonArray texts;
        // An empty name means that the field has no choice list, which is no error; a name that
        // the source does not define is one.
        if (listName.isEmpty())
            return texts;
        const QJsonValue keys = m_source["choiceLists"].toObject()[listName];
        if (!keys.isArray())
            fail(where + ": unknown choice list " + listName);
        for (const QJsonValue& key : keys.toArray())
            texts.append(text(key.toString(), where));
        return texts;
    }

    // The card face's design of the named fields ("Font" 0-2 small, medium, large; "Alignment" 0
    // left, 1 right, 2 centred): a lone field is wrapping text; otherwise the first is the title in
    // the large font, a payment card's brand shares its row on the right and its number stands
    // centred in the medium font; the other fields are small and labelled, two to a row (three
    // when there are many), except links (web, e-mail, phone, log-in web link), which stand on a
    // row of their own: beside another value a long link would be cut, and a link is clicked.
    static bool isLinkType(int fieldType)
    {
        return fieldType == 2 || fieldType == 3 || fieldType == 4 || fieldType == 7;
    }

    // Works in two passes: the first makes one design per field, in the order of the fields, and
    // the second merges each into its field. Row breaks depend on neighbours, so a later field can
    // still change the design before it. An empty list passes through unchanged.
    static void addFaceDesign(QJsonArray& fields, int cardType)
    {
        auto design = [](int font, bool showLabel, int alignment, bool endOfRow, bool wrap = false) {
            return QJsonObject{{"Font", font},
                               {"ShowLabel", showLabel},
                               {"Alignment", alignment},
                               {"EndOfRow", endOfRow},
                               {"WordWrap", wrap}};
        };
        constexpr int kLogo = 6;
        constexpr int kPaymentCard = 0;
        // Compared with the "FieldId" that field() wrote, so it has to be an offset as well:
        // 0x8018 - 0x8016 = 2.
        constexpr int kCardNumberId = 0x8018 - kFirstFieldId;
        QList<QJsonObject> faces;
        if (fields.size() == 1) {
            faces.append(design(0, false, 0, true, true));
        } else {
            // Counts all fields but the first, whatever their type: 13 fields give 12 and two to a
            // row, 14 give 13 and three to a row.
            const int small = int(fields.size()) - 1;
            const int perRow = small > 12 ? 3 : 2;
            // The number of small fields in the row being filled; 0 means that the next one starts
            // a row.
            int inRow = 0;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const QJsonObject field = fields[i].toObject();
                // The title leaves its row open just when the brand follows directly, which then
                // closes it.
                const bool nextIsLogo = i + 1 < fields.size() && fields[i + 1].toObject()["FieldType"].toInt() == kLogo;
                if (i == 0)
                    faces.append(design(2, false, 0, !nextIsLogo));
                else if (field["FieldType"].toInt() == kLogo)
                    faces.append(design(1, false, 1, true));
                else if (cardType == kPaymentCard && field["FieldId"].toInt() == kCardNumberId)
                    faces.append(design(1, false, 2, true));
                else if (isLinkType(field["FieldType"].toInt())) {
                    // The link needs a fresh row, so a row left open is closed through the design
                    // before it. After a title and small fields a, b, c, a and b fill a row and c
                    // waits in the next; a link then sets EndOfRow on c.
                    if (inRow > 0)
                        faces.last()["EndOfRow"] = true;
                    inRow = 0;
                    faces.append(design(0, true, 0, true));
                } else {
                    // The last field closes its row even when the row is not full: with two to a
                    // row, a third small field at the end stands alone. The increment stands first
                    // in the condition so that it always runs.
                    const bool endOfRow = ++inRow == perRow || i + 1 == fields.size();
                    if (endOfRow)
                        inRow = 0;
                    faces.append(design(0, true, 0, endOfRow));
                }
            }
        }
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QJsonObject field = fields[i].toObject();
            const QJsonObject& face = faces[i];
            for (auto it = face.begin(); it != face.end(); ++it)
                field[it.key()] = it.value();
            // toObject() gave a copy, so the merged field has to be put back into the array.
            fields[i] = field;
        }
    }

    QJsonObject definition(const QJsonObject& type) const
    {
        const int number = type["type"].toInt(-1);
        const QString where = QString("card type %1").arg(number);
        // A missing or non-numeric "type" reads as -1 and stops here.
        if (number < 0)
            fail("a card type without a number");

        QJsonObject definition{{"CardID", number}, {"CardType", text(type["name"].toString(), where)}};
        for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it)
            definition[it.key()] = it.value();
        // Overrides come after the defaults so that they win; a type without any gets an empty
        // object and keeps the defaults. Neither can replace CardID or CardType, as checkedDisplay
        // admits just the names in kDisplayKeys.
        const QJsonObject overrides = m_overrides.value(number);
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            definition[it.key()] = it.value();

        // The named fields show on the card face, the free detail fields only in the details.
        QJsonArray fields;
        for (const QJsonValue& value : type["fields"].toArray()) {
            const QJsonObject source = value.toObject();
            const QString label = source["label"].toString();
            // The size before the append is the index of the field about to be added, so a third
            // field gives 2. The first field with a title label wins; later ones find the key set.
            if (m_titleLabels.contains(label) && !definition.contains("TitleFieldId"))
                definition["TitleFieldId"] = fields.size();
            fields.append(field(parseId(source["id"], where), source["type"].toInt(), label, true,
                                choiceTexts(source["choices"].toString(), where), where));
        }
        // Must run before the detail fields are appended: they would otherwise get a design, count
        // towards the row width and take the place of the last field.
        addFaceDesign(fields, number);
        if (type.contains("details")) {
            const QJsonObject details = type["details"].toObject();
            const uint32_t first = parseId(details["firstId"], where);
            // Identifiers run on from the first while labels count from 1: a firstId of 8020 and a
            // count of 3 give FieldId 10, 11 and 12 with the labels DETAIL1 to DETAIL3.
            for (int i = 0; i < details["count"].toInt(); ++i)
                fields.append(field(first + i, 0, QString("IDS_FIELDLABEL_DETAIL%1").arg(i + 1), false, {}, where));
        }
        definition["Field Types"] = fields;
        return definition;
    }

    // A reference, not a copy: the object passed to the constructor has to outlive the generator,
    // as root does in main.
    const QJsonObject& m_source;
    platformlibposix::StringTable m_strings;
    QJsonObject m_defaults;
    QHash<int, QJsonObject> m_overrides;
    QSet<QString> m_titleLabels;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: GenerateCardTypes <BuiltInCardTypes.json> <DBWallet.strings> <CardTypes.json>");
    QJsonParseError error;
    const QJsonDocument source = QJsonDocument::fromJson(readFile(argv[1]), &error);
    if (!source.isObject())
        fail("invalid JSON: " + error.errorString());
    const QJsonObject root = source.object();
    const Generator generator(root, platformlibposix::StringTable::parse(readFile(argv[2])));
    // The whole output is built before the target is opened, because opening truncates it: a fault
    // found in the sources leaves an existing list untouched.
    const QByteArray output = QJsonDocument(generator.cardTypes()).toJson(QJsonDocument::Indented);

    QFile file(QString::fromLocal8Bit(argv[3]));
    // A short write counts as a failure too, so the build step calling this sees status 1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(output) != output.size())
        fail("cannot write " + file.fileName());
    return 0;
}
