/*
 * Shortens long strings, alone or inside nested variants, and adds up in the shared context how
 * many were cut and how much was removed. The counts accumulate over calls, so the caller sets
 * them to zero before a run.
 */
#include "crashreport/support/NightjarTruncation.h"

#include <QTextBoundaryFinder>

QString NightjarTruncateString(NightjarTruncateContext* context, const QString& string)
{
    if (uint64_t(string.size()) <= context->maxLength)
        return string;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, string);
    characters.setPosition(qsizetype(context->maxLength));
    // Moves back to a grapheme boundary so that no character is split. With a maximum of 3, "ab"
    // plus an emoji of two units plus "c" is cut at 2, and 3 of its 5 units are removed.
    const qsizetype cut = characters.isAtBoundary() ? characters.position() : characters.toPreviousBoundary();
    const uint64_t removed = uint64_t(string.size() - (cut < 0 ? 0 : cut));
    context->strings += 1;
    context->length += removed;
    // The marker comes on top of the kept text, so the result can be longer than the maximum.
    return string.left(cut < 0 ? 0 : cut) + QStringLiteral("\n***%1 CHARS TRUNCATED***").arg(removed);
}

QVariant NightjarTruncateStrings(NightjarTruncateContext* context, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return NightjarTruncateString(context, value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QVariant& element : value.toList())
            list.append(NightjarTruncateStrings(context, element));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        // Values are replaced in place; keys keep their full length.
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = NightjarTruncateStrings(context, it.value());
        return map;
    }
    default: return value;
    }
}
