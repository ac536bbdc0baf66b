/*
 * Builds a card's XML tree with libxml and writes it out as bytes. xmlDocument starts from an
 * empty card element, sets its attributes, then adds the fields that have a value and the notes;
 * xmlData serialises the same tree. The helpers convert Qt strings to UTF-8, and the document owns
 * every node hung into it, so freeing it frees them all.
 */
#include "cardui/html/CardXml.h"

#include "cardui/IconList.h"
#include "cardui/ScalarColor.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

#include <QUrl>

#include <libxml/parser.h>

namespace {

constexpr uint32_t kHiddenFieldType = 1;

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

void setAttribute(xmlNode* node, const char* name, const QString& value)
{
    // The UTF-8 bytes live only until the end of this statement, which is enough because
    // xmlSetProp copies them.
    xmlSetProp(node, xml(name), xml(value.toUtf8().constData()));
}

void setFlag(xmlNode* node, const char* name, bool on) { setAttribute(node, name, on ? "1" : "0"); }

void addText(xmlNode* parent, const QString& text)
{
    // Empty text adds no node; the parent element simply stays empty.
    if (text.isEmpty())
        return;
    // The text goes in raw: characters such as & and < are escaped when the tree is written out.
    xmlAddChild(parent, xmlNewText(xml(text.toUtf8().constData())));
}

void addField(xmlNode* card, const CardField& field, const QString& value)
{
    xmlNode* element = xmlNewChild(card, nullptr, xml("field"), nullptr);
    setAttribute(element, "type", QString::number(field.type()));
    // At least four upper-case hexadecimal digits: field id 26 becomes "001A".
    setAttribute(element, "fieldid", QStringLiteral("%1").arg(field.fieldId(), 4, 16, QLatin1Char('0')).toUpper());
    setFlag(element, "showOnCard", field.showOnCard());
    xmlNode* valueElement = xmlNewChild(element, nullptr, xml("value"), nullptr);
    // Only a CR LF pair breaks the line; a lone LF stays inside its piece.
    const QStringList lines = value.split(QStringLiteral("\r\n"));
    // A br goes before each piece but the first. Two CR LF pairs in a row give two br elements, as
    // the empty piece between them adds no text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xmlNewChild(valueElement, nullptr, xml("br"), nullptr);
        addText(valueElement, lines[i]);
    }
    xmlNode* label = xmlNewChild(element, nullptr, xml("label"), nullptr);
    addText(label, CardXml::fieldLabel(field.label(), field.type()));
}

// Our pictures are compiled in: a resource path becomes a "qrc:" URL, any other a file URL.
QString iconUrl(const QString& path)
{
    // ":/icons/a.png" becomes "qrc:/icons/a.png".
    if (path.startsWith(u':'))
        return QStringLiteral("qrc") + path;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

namespace CardXml {

QString colorText(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return QString::asprintf("%02x%02x%02x", int(rgb.redF() * 255), int(rgb.greenF() * 255), int(rgb.blueF() * 255));
}

QString fieldLabel(const QString& label, uint32_t fieldType)
{
    if (fieldType == kHiddenFieldType)
        return label;
    // "PIN" and "PIN:" both become "PIN: ". In "a:b:" the first colon is not the last character,
    // so the result is "a:b:: ".
    const qsizetype colon = label.indexOf(u':');
    return colon >= 0 && colon == label.size() - 1 ? label + u' ' : label + QStringLiteral(": ");
}

XmlDocPtr xmlDocument(CardObject& card)
{
    static const char kEmpty[] = "<?xml version='1.0' encoding='UTF-8'?><card></card>";
    // The size leaves out the terminating zero, which is not part of the XML.
    XmlDocPtr document(xmlReadMemory(kEmpty, int(sizeof kEmpty - 1), nullptr, "UTF-8", XML_PARSE_NONET));
    xmlNode* root = xmlDocGetRootElement(document.get());
    setAttribute(root, "name", card.name());
    setAttribute(root, "cardtype", card.typeLabel());
    setFlag(root, "hasBorder", card.hasBorder());
    setFlag(root, "hasIconShowing", card.hasIconShowing());
    setFlag(root, "hasRoundCorners", card.hasRoundCorners());
    setFlag(root, "hasScrollBars", card.hasScrollBars());
    setFlag(root, "hasFillgateEnabled", card.hasFillgateEnabled());
    setFlag(root, "hasHiddenFieldShowing", card.hasHiddenFieldShowing());
    setFlag(root, "doesRememberHiddenFieldState", card.doesRememberHiddenFieldState());
    // The stored number has red in its low byte, the text has red first: 0x0000FF becomes
    // "ff0000".
    setAttribute(root, "cardColor", colorText(colorFromScalar(card.cardColorScalar())));
    setAttribute(root, "textColor", colorText(colorFromScalar(card.textColorScalar())));
    const QString picture = card.linkedPicturePath();
    // Without a picture both attributes are absent rather than empty.
    if (!picture.isEmpty()) {
        setAttribute(root, "picture", QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded));
        setAttribute(root, "picturePosition", QString::number(card.picturePosition()));
    }
    if (const std::optional<WalletIcon> icon = card.icon()) {
        const QString path = IconList::sharedIconList().getImagePathForIcon(*icon);
        if (!path.isEmpty())
            setAttribute(root, "icon", iconUrl(path));
    }
    // A card may have no field list, and fields with an empty value are left out.
    if (const CardFieldList* fields = card.fieldList()) {
        for (const std::shared_ptr<CardField>& field : *fields) {
            const QString value = field->stringValue();
            if (!value.isEmpty())
                addField(root, *field, value);
        }
    }
    // This element is present even when the card has no notes.
    xmlNode* notes = xmlNewChild(root, nullptr, xml("notes"), nullptr);
    addText(notes, card.notes());
    return document;
}

QByteArray xmlData(CardObject& card)
{
    const XmlDocPtr document = xmlDocument(card);
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(document.get(), &bytes, &size, "UTF-8");
    // Frees libxml's buffer on return, after the bytes have been copied.
    const XmlCharPtr owned(bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), size);
}

} // namespace CardXml
