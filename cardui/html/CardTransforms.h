#pragma once
#include <QByteArray>

#include <memory>

class CardObject;
struct _xsltStylesheet;

// The style sheet that turns a card's XML into the preview's HTML. The program's own is the
// resource "CardTransforms.xsl", compiled the first time it is needed and kept for the run. The
// transformation may read and write no file and reach no network.
class CardTransforms {
public:
    // Compiles the style sheet; a broken one leaves the transforms unusable (every result empty).
    explicit CardTransforms(const QByteArray& styleSheet);
    ~CardTransforms();
    CardTransforms(const CardTransforms&) = delete;
    CardTransforms& operator=(const CardTransforms&) = delete;

    static CardTransforms& shared();
    bool isValid() const { return m_styleSheet != nullptr; }
    // The card's HTML as UTF-8 bytes; empty when the style sheet or the transformation fails.
    QByteArray htmlString(CardObject& card) const;

private:
    _xsltStylesheet* m_styleSheet = nullptr;
};
