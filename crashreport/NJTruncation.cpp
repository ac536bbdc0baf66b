#include "crashreport/NJTruncation.h"

#include <QTextBoundaryFinder>

QString NJTruncateString(NJTruncateContext* context, const QString& string)
{
    if (uint64_t(string.size()) <= context->maxLength)
        return string;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, string);
    characters.setPosition(qsizetype(context->maxLength));
    const qsizetype cut = characters.isAtBoundary() ? characters.position() : characters.toPreviousBoundary();
    const uint64_t removed = uint64_t(string.size() - (cut < 0 ? 0 : cut));
    context->strings += 1;
    context->length += removed;
    return string.left(cut < 0 ? 0 : cut) + QStringLiteral("\n***%1 CHARS TRUNCATED***").arg(removed);
}

QVariant NJTruncateStrings(NJTruncateContext* context, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return NJTruncateString(context, value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QVariant& element : value.toList())
            list.append(NJTruncateStrings(context, element));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = NJTruncateStrings(context, it.value());
        return map;
    }
    default: return value;
    }
}
