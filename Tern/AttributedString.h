#pragma once
#include "Tern/AttributeValue.h"
#include "Tern/ParagraphStyle.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tern {

// A range of UTF-16 code units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The attribute keys of the text system; the custom ones are the styler's.
namespace AttributeKey {
const QString& font();
const QString& foregroundColor();
const QString& paragraphStyle();
const QString& link();
} // namespace AttributeKey

// LF, CR and U+2029 end paragraphs (CR LF is one separator); U+2028 does not.
bool isParagraphSeparator(QChar c);

// Attributes of one run: key and value, ordered by key. Copies share the entries until one changes.
class Attributes {
public:
    using Entry = std::pair<QString, AttributeValue>;

    Attributes() = default;
    Attributes(std::initializer_list<Entry> entries);

    const AttributeValue* value(const QString& key) const;
    template <typename T>
    const T* as(const QString& key) const
    {
        const AttributeValue* found = value(key);
        return found ? found->as<T>() : nullptr;
    }
    void set(const QString& key, AttributeValue value);
    void merge(const Attributes& other);
    size_t size() const { return entries().size(); }
    bool empty() const { return entries().empty(); }
    const std::vector<Entry>& entries() const;
    bool operator==(const Attributes& other) const;

private:
    // The entries, unshared, with room for that many more.
    std::vector<Entry>& writableEntries(size_t more = 1);

    std::shared_ptr<std::vector<Entry>> m_entries;
};

// Text with runs of attributes, the stand-in of the platform's attributed strings: lengths and
// ranges count UTF-16 code units, neighbouring runs with equal attributes are one run.
class AttributedString {
public:
    struct Run {
        qsizetype length = 0;
        Attributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(const QString& text, const Attributes& attributes = {});

    qsizetype length() const { return m_text.size(); }
    const QString& string() const { return m_text; }
    const std::vector<Run>& runs() const { return m_runs; }

    // Room for that many more code units and runs, for a caller about to append them.
    void reserve(qsizetype moreLength, size_t moreRuns);
    void append(const AttributedString& other);
    void insert(qsizetype index, const AttributedString& other);
    AttributedString attributedSubstring(TextRange range) const;

    // Replaces every attribute over the range.
    void setAttributes(const Attributes& attributes, TextRange range);
    // Sets the given attributes over the range, keeping the others.
    void addAttributes(const Attributes& attributes, TextRange range);
    void addAttribute(const QString& key, AttributeValue value, TextRange range);

    // The attributes at an index and the run's range.
    const Attributes& attributesAt(qsizetype index, TextRange* effectiveRange = nullptr) const;

    // A value under one key (none when absent) over a range. The value is a copy, so the string may
    // change while spans are in hand.
    struct AttributeSpan {
        std::optional<AttributeValue> value;
        TextRange range;
    };
    using AttributeSpans = QVarLengthArray<AttributeSpan, 8>;
    // Each run's value under the key and its range, clipped to the given range and with equal
    // neighbours joined.
    AttributeSpans attributeSpans(const QString& key, TextRange range) const;
    // Calls body with each of attributeSpans (null when absent). All are collected before the first call.
    void enumerateAttribute(const QString& key, TextRange range,
                            const std::function<void(const AttributeValue*, TextRange)>& body) const;

    // The paragraph around a range, its separator (LF, CR, CR LF or U+2029) included.
    TextRange paragraphRange(TextRange range) const;
    // The drawn size: the runs' widths in their fonts, and the tallest line height.
    QSizeF size() const;

    bool operator==(const AttributedString&) const = default;

private:
    // Splits runs so that a run boundary falls at index; returns the index of the run starting there.
    size_t splitAt(qsizetype index);
    // Joins equal neighbours around the runs [from, to), the only ones that changed: every other
    // run already differs from its neighbours.
    void coalesce(size_t from, size_t to);

    QString m_text;
    std::vector<Run> m_runs;
};

} // namespace tern
