/*
 * Keeps a text and a list of attribute runs whose lengths add up to it, and edits the two
 * together. Range edits take one path: splitAt puts run boundaries at both ends of the range, the
 * runs between them change, and coalesce joins neighbours that became equal. That keeps the runs
 * minimal, which the memberwise comparison of two strings relies on. Attributes are key-sorted
 * vectors shared between copies and cloned before a write to a shared one. Readers walk the runs
 * from the front, adding up lengths to find positions.
 */
#include "Tern/AttributedString.h"

#include <QFontMetricsF>

#include <algorithm>
#include <optional>

namespace tern {

namespace AttributeKey {
const QString& font()
{
    static const QString key = QStringLiteral("NSFont");
    return key;
}
const QString& foregroundColor()
{
    static const QString key = QStringLiteral("NSColor");
    return key;
}
const QString& paragraphStyle()
{
    static const QString key = QStringLiteral("NSParagraphStyle");
    return key;
}
const QString& link()
{
    static const QString key = QStringLiteral("NSLink");
    return key;
}
} // namespace AttributeKey

Attributes::Attributes(std::initializer_list<Entry> entries)
{
    // Makes room once up front. The list may come in any order, as set sorts it in; of a repeated
    // key the last value stays.
    writableEntries(entries.size());
    for (const auto& [key, value] : entries)
        set(key, value);
}

const std::vector<Attributes::Entry>& Attributes::entries() const
{
    static const std::vector<Entry> none;
    return m_entries ? *m_entries : none;
}

std::vector<Attributes::Entry>& Attributes::writableEntries(size_t more)
{
    // Copy on write: shared entries are cloned before a change, so other copies keep theirs. The
    // extra room is reserved only when a new vector is made; a sole owner just grows as needed.
    if (!m_entries || m_entries.use_count() > 1) {
        auto copy = std::make_shared<std::vector<Entry>>();
        copy->reserve(size() + more);
        if (m_entries)
            copy->assign(m_entries->begin(), m_entries->end());
        m_entries = std::move(copy);
    }
    return *m_entries;
}

bool Attributes::operator==(const Attributes& other) const
{
    // Same storage settles it without comparing values. Otherwise the key order makes the result
    // independent of the order in which keys were set.
    return m_entries == other.m_entries || entries() == other.entries();
}

const AttributeValue* Attributes::value(const QString& key) const
{
    for (const auto& [k, v] : entries()) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

void Attributes::set(const QString& key, AttributeValue value)
{
    std::vector<Entry>& entries = writableEntries();
    // Finds the first key not less than the new one: either the entry to overwrite or the place
    // that keeps the vector sorted.
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const Entry& entry, const QString& k) { return entry.first < k; });
    if (at != entries.end() && at->first == key)
        at->second = std::move(value);
    else
        entries.insert(at, {key, std::move(value)});
}

void Attributes::merge(const Attributes& other)
{
    // With nothing to keep, sharing the other's entries saves a copy. Otherwise the other's value
    // wins for a key both have.
    if (empty()) {
        m_entries = other.m_entries;
        return;
    }
    writableEntries(other.size());
    for (const auto& [key, value] : other.entries())
        set(key, value);
}

bool isParagraphSeparator(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029); }

AttributedString::AttributedString(const QString& text, const Attributes& attributes) : m_text(text)
{
    // Empty text gets no run, so its attributes are dropped and no run has length zero.
    if (!text.isEmpty())
        m_runs.push_back({text.size(), attributes});
}

void AttributedString::reserve(qsizetype moreLength, size_t moreRuns)
{
    m_text.reserve(m_text.size() + moreLength);
    m_runs.reserve(m_runs.size() + moreRuns);
}

void AttributedString::append(const AttributedString& other)
{
    if (other.m_runs.empty())
        return;
    // Only the junction can join runs; a whole-string pass here made building a long text quadratic.
    m_text.append(other.m_text);
    auto from = other.m_runs.begin();
    // Runs of 3 and 2 units followed by runs of 4 and 1 become 3, 6 and 1 when the 2 and the 4
    // have equal attributes.
    if (!m_runs.empty() && m_runs.back().attributes == from->attributes) {
        m_runs.back().length += from->length;
        ++from;
    }
    m_runs.insert(m_runs.end(), from, other.m_runs.end());
}

void AttributedString::insert(qsizetype index, const AttributedString& other)
{
    if (other.m_runs.empty())
        return;
    const size_t at = splitAt(index);
    m_text.insert(index, other.m_text);
    m_runs.insert(m_runs.begin() + qsizetype(at), other.m_runs.begin(), other.m_runs.end());
    // Both seams need checking, the one before the inserted runs and the one after them. When a
    // run was split, its two halves lie on either side.
    coalesce(at, at + other.m_runs.size());
}

AttributedString AttributedString::attributedSubstring(TextRange range) const
{
    AttributedString part;
    part.m_text = m_text.mid(range.location, range.length);
    qsizetype start = 0;
    for (const Run& run : m_runs) {
        // Clips the run to the range. With runs of 3 and 4 units and the range {2, 3}, the parts
        // are 1 and 2 units long. Neighbours still differ after clipping, so no joining is needed.
        const qsizetype from = std::max(start, range.location);
        const qsizetype to = std::min(start + run.length, range.end());
        if (from < to)
            part.m_runs.push_back({to - from, run.attributes});
        start += run.length;
    }
    return part;
}

size_t AttributedString::splitAt(qsizetype index)
{
    qsizetype start = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (start == index)
            return i;
        const qsizetype end = start + m_runs[i].length;
        // The index falls inside this run. With runs of 3 and 4 units and index 5, the second
        // becomes 2 and 2, and 2 is returned. The halves have equal attributes until the caller
        // changes or joins them.
        if (index < end) {
            Run tail{end - index, m_runs[i].attributes};
            m_runs[i].length = index - start;
            m_runs.insert(m_runs.begin() + qsizetype(i) + 1, std::move(tail));
            return i + 1;
        }
        start = end;
    }
    return m_runs.size();
}

void AttributedString::coalesce(size_t from, size_t to)
{
    // Widens by one run on each side, as a changed run may now equal an untouched neighbour. For
    // [1, 2) in four runs, runs 0 to 2 are compared.
    from = from > 0 ? from - 1 : 0;
    to = std::min(to + 1, m_runs.size());
    if (to <= from + 1)
        return;
    // Compacts in place: kept is the last run of the result so far. For attributes A, A, B the
    // second run is added to the first, B moves to index 1 and the leftover slot at index 2 is
    // erased.
    size_t kept = from;
    for (size_t i = from + 1; i < to; ++i) {
        if (m_runs[i].attributes == m_runs[kept].attributes)
            m_runs[kept].length += m_runs[i].length;
        else if (++kept != i)
            m_runs[kept] = std::move(m_runs[i]);
    }
    m_runs.erase(m_runs.begin() + qsizetype(kept) + 1, m_runs.begin() + qsizetype(to));
}

void AttributedString::setAttributes(const Attributes& attributes, TextRange range)
{
    // An empty range must stop here, or a run of length zero would be inserted below.
    if (range.length <= 0)
        return;
    const size_t first = splitAt(range.location);
    // The start must be split first. This second split adds a run only after first, whereas
    // splitting the end first would leave last one too low whenever the start then split a run.
    const size_t last = splitAt(range.end());
    m_runs.erase(m_runs.begin() + qsizetype(first), m_runs.begin() + qsizetype(last));
    // The new run's length is the range's own, so the range must lie within the text for the runs
    // to go on matching it.
    m_runs.insert(m_runs.begin() + qsizetype(first), Run{range.length, attributes});
    coalesce(first, first + 1);
}

void AttributedString::addAttributes(const Attributes& attributes, TextRange range)
{
    if (range.length <= 0)
        return;
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    for (size_t i = first; i < last; ++i)
        m_runs[i].attributes.merge(attributes);
    // Runs inside the range may have become equal too, as when they differed only in a key that
    // was just overwritten.
    coalesce(first, last);
}

void AttributedString::addAttribute(const QString& key, AttributeValue value, TextRange range)
{
    addAttributes(Attributes{{key, std::move(value)}}, range);
}

// The reference points into the runs, so it holds only until the string changes. From the end of
// the text on, the result is empty attributes and effectiveRange is left untouched.
const Attributes& AttributedString::attributesAt(qsizetype index, TextRange* effectiveRange) const
{
    static const Attributes none;
    qsizetype start = 0;
    for (const Run& run : m_runs) {
        if (index < start + run.length) {
            if (effectiveRange)
                *effectiveRange = {start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    return none;
}

AttributedString::AttributeSpans AttributedString::attributeSpans(const QString& key, TextRange range) const
{
    AttributeSpans spans;
    qsizetype start = 0;
    for (const Run& run : m_runs) {
        const qsizetype from = std::max(start, range.location);
        const qsizetype to = std::min(start + run.length, range.end());
        start += run.length;
        if (from >= to)
            continue;
        const AttributeValue* value = run.attributes.value(key);
        if (!spans.empty() && spans.back().range.end() == from) {
            const std::optional<AttributeValue>& last = spans.back().value;
            // Joins when both lack the key or both have equal values, so runs that differ only in
            // other keys give one span.
            if (last.has_value() == (value != nullptr) && (!value || *last == *value)) {
                spans.back().range.length += to - from;
                continue;
            }
        }
        spans.append({value ? std::optional<AttributeValue>(*value) : std::nullopt, TextRange{from, to - from}});
    }
    return spans;
}

void AttributedString::enumerateAttribute(const QString& key, TextRange range,
                                          const std::function<void(const AttributeValue*, TextRange)>& body) const
{
    for (const AttributeSpan& span : attributeSpans(key, range))
        body(span.value ? &*span.value : nullptr, span.range);
}

TextRange AttributedString::paragraphRange(TextRange range) const
{
    const qsizetype size = m_text.size();
    qsizetype start = std::clamp(range.location, qsizetype(0), size);
    // Inside a CR LF pair the paragraph is the one the pair ends.
    if (start > 0 && start < size && m_text[start] == QLatin1Char('\n') && m_text[start - 1] == QLatin1Char('\r'))
        --start;
    while (start > 0 && !isParagraphSeparator(m_text[start - 1]))
        --start;
    // Looks from the last unit of the range, not the one after it. In "ab\ncd" the range {0, 3}
    // ends with the separator at 2, so the result is {0, 3} without the next paragraph.
    qsizetype end = std::clamp(range.length > 0 ? range.end() - 1 : range.location, start, size);
    while (end < size && !isParagraphSeparator(m_text[end]))
        ++end;
    if (end < size) {
        if (m_text[end] == QLatin1Char('\r') && end + 1 < size && m_text[end + 1] == QLatin1Char('\n'))
            end += 2;
        else
            end += 1;
    }
    return {start, end - start};
}

QSizeF AttributedString::size() const
{
    QSizeF total;
    qsizetype start = 0;
    for (const Run& run : m_runs) {
        const QFont* font = run.attributes.as<QFont>(AttributeKey::font());
        // Runs without a font are measured in the default QFont. The text is treated as one line:
        // separators do not start a new one.
        const QFontMetricsF metrics(font ? *font : QFont());
        total.rwidth() += metrics.horizontalAdvance(m_text.mid(start, run.length));
        total.rheight() = std::max(total.height(), metrics.height());
        start += run.length;
    }
    return total;
}

} // namespace tern
