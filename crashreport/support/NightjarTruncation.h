#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

// One truncation run: the maximum length in UTF-16 code units and what was cut so far.
struct NightjarTruncateContext {
    uint64_t maxLength;
    uint64_t strings; // strings truncated
    uint64_t length;  // UTF-16 code units removed
};

// A string longer than the maximum is cut where the character (grapheme cluster) holding the
// maximum position begins, and "\n***N CHARS TRUNCATED***" is appended with the units removed.
QString NightjarTruncateString(NightjarTruncateContext* context, const QString& string);

// Truncates every string inside dictionaries and lists, recursively; other values are kept.
QVariant NightjarTruncateStrings(NightjarTruncateContext* context, const QVariant& value);
