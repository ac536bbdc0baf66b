#pragma once
#include "walletmodel/xml/XmlPointers.h"

#include <QByteArray>
#include <QColor>
#include <QString>

class CardObject;

// A card as a small XML document: the root "card" with the card's name, type and display
// settings as attributes, one "field" per field with a value, and "notes" last. The preview turns
// it into HTML (CardTransforms).
namespace CardXml {

XmlDocPtr xmlDocument(CardObject& card);
// The document as UTF-8 text.
QByteArray xmlData(CardObject& card);
// Six lower-case hexadecimal digits, red, green, blue; each component times 255, truncated.
QString colorText(const QColor& color);
// The label as the field element shows it: a hidden field's unchanged; one whose first colon is
// its last character followed by a space; any other followed by ": ".
QString fieldLabel(const QString& label, uint32_t fieldType);

} // namespace CardXml
