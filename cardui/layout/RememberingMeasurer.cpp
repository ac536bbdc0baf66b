/*
 * Puts a hash table in front of another measurer, so that a repeated question about the same text,
 * font and width is not measured again. Answers stay for the life of the object.
 */
#include "cardui/layout/RememberingMeasurer.h"

template <class Measure>
QSizeF RememberingMeasurer::remembered(Question question, const QString& text, const QFont& font, qreal width,
                                       Measure measure) const
{
    Asked key{question, font, width, text};
    const auto found = m_answers.constFind(key);
    if (found != m_answers.constEnd())
        return *found;
    const QSizeF size = measure();
    m_answers.insert(std::move(key), size);
    return size;
}

QSizeF RememberingMeasurer::lineSize(const QString& text, const QFont& font) const
{
    // A single line has no width limit, so 0 fills that part of the key.
    return remembered(Question::Line, text, font, 0, [&] { return m_measurer.lineSize(text, font); });
}

QSizeF RememberingMeasurer::blockSize(const QString& text, const QFont& font, qreal width) const
{
    return remembered(Question::Block, text, font, width, [&] { return m_measurer.blockSize(text, font, width); });
}

QSizeF RememberingMeasurer::wrappedSize(const QString& text, const QFont& font, qreal width) const
{
    return remembered(Question::Wrapped, text, font, width, [&] { return m_measurer.wrappedSize(text, font, width); });
}
