#pragma once
#include "Tern/views/TextLayoutGeometry.h"

#include <QVariant>

#include <utility>
#include <vector>

class QTextDocument;

namespace tern {

// What the layout managers read of a laid-out text: its line fragments and attribute runs.
class TextLayoutSource {
public:
    virtual ~TextLayoutSource() = default;
    // The fragments of the lines that show any of the characters, in order.
    virtual std::vector<LineFragment> lineFragments(TextRange characters) const = 0;
    // The runs of one character-format property within the characters, equal neighbours joined;
    // runs without the property are left out.
    virtual std::vector<std::pair<QVariant, TextRange>> propertyRuns(int property, TextRange characters) const = 0;
};

// A QTextDocument as laid out by its document layout.
class DocumentLayoutSource : public TextLayoutSource {
public:
    explicit DocumentLayoutSource(const QTextDocument& document) : m_document(document) {}
    std::vector<LineFragment> lineFragments(TextRange characters) const override;
    std::vector<std::pair<QVariant, TextRange>> propertyRuns(int property, TextRange characters) const override;

private:
    const QTextDocument& m_document;
};

} // namespace tern
