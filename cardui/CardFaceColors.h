#pragma once
#include <QColor>

// The colours of a card face that keep its text readable (a contrast of at least 4.5:1 against the
// face under it): the text colour is the card's own when it has that contrast against the card
// colour, else the nearest colour that has; the glossy face's gradient and gloss are held to what
// that text colour needs.
struct CardFaceColors {
    QColor text;
    QColor gradientTop;
    QColor gradientBottom;
    // Multiplies the gloss's opacity: 1 as drawn, less over a dark face under light text.
    qreal glossStrength = 1;

    // The gloss: white from this opacity at the top of the card to twice it at half its height.
    static constexpr qreal kGlossTopAlpha = 0.25;

    static CardFaceColors forCard(const QColor& card, const QColor& text, bool glossy);
};
