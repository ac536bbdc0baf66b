#pragma once
#include "appkit/widgets/TextMeasurer.h"

#include <QFont>
#include <QHash>

// A measurer that answers each question it was asked before from memory: a card's layout measures
// the same texts again and again (a value shrunk point by point beside its label, then under it;
// every row again in the compact pass), and each measurement shapes the text anew.
class RememberingMeasurer : public TextMeasurer {
public:
    explicit RememberingMeasurer(const TextMeasurer& measurer) : m_measurer(measurer) {}

    QSizeF lineSize(const QString& text, const QFont& font) const override;
    QSizeF blockSize(const QString& text, const QFont& font, qreal width) const override;
    QSizeF wrappedSize(const QString& text, const QFont& font, qreal width) const override;
    qreal descender(const QFont& font) const override { return m_measurer.descender(font); }

private:
    enum class Question : char { Line, Block, Wrapped };
    struct Asked {
        Question question;
        QFont font;
        qreal width;
        QString text;
        bool operator==(const Asked& other) const
        {
            return question == other.question && width == other.width && text == other.text && font == other.font;
        }
        friend size_t qHash(const Asked& asked, size_t seed = 0)
        {
            return qHashMulti(seed, int(asked.question), asked.width, asked.text, asked.font);
        }
    };
    template <class Measure>
    QSizeF remembered(Question question, const QString& text, const QFont& font, qreal width, Measure measure) const;

    const TextMeasurer& m_measurer;
    mutable QHash<Asked, QSizeF> m_answers;
};
