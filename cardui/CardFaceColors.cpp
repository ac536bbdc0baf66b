#include "cardui/CardFaceColors.h"

#include "cardui/layout/ReadableText.h"

#include <algorithm>

namespace {

// The colour's hue and saturation at another luminosity, opaque.
QColor atLuminosity(const QColor& color, qreal luminosity)
{
    const QColor hsl = color.toHsl();
    const qreal hue = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF();
    return QColor::fromHslF(float(hue), hsl.hslSaturationF(), float(std::clamp<qreal>(luminosity, 0, 1))).toRgb();
}

bool readsOn(const QColor& text, const QColor& face)
{
    ReadableText::Extremes under;
    under.add(face.rgb());
    return ReadableText::isReadable(text, under);
}

// The end of the gradient moved towards the card colour (which reads) until the text reads on it.
QColor heldTo(const QColor& end, const QColor& card, const QColor& text)
{
    constexpr int kSteps = 64;
    const qreal from = end.toHsl().lightnessF();
    const qreal to = card.toHsl().lightnessF();
    for (int step = 0; step < kSteps; ++step) {
        const QColor moved = atLuminosity(card, from + (to - from) * step / kSteps);
        if (readsOn(text, moved))
            return moved;
    }
    return card.toRgb();
}

QRgb mixed(QRgb top, QRgb bottom, qreal at)
{
    const auto mix = [at](int a, int b) { return int(a + (b - a) * at + 0.5); };
    return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
}

// The strongest gloss (a fraction of the drawn one) under which the text still reads: the gloss
// runs over the upper half of the card, over the gradient's upper half.
qreal glossStrengthFor(const QColor& top, const QColor& bottom, const QColor& text)
{
    constexpr int kSamples = 8;
    constexpr int kSteps = 64;
    for (int step = kSteps; step > 0; --step) {
        const qreal strength = qreal(step) / kSteps;
        bool reads = true;
        for (int sample = 0; sample <= kSamples && reads; ++sample) {
            const qreal down = 0.5 * sample / kSamples; // of the card's height
            QColor gloss(Qt::white);
            gloss.setAlphaF(float(strength * CardFaceColors::kGlossTopAlpha * (1 + 2 * down)));
            const QRgb face = ReadableText::underPlate(mixed(top.rgb(), bottom.rgb(), down), gloss);
            reads = readsOn(text, QColor(face));
        }
        if (reads)
            return strength;
    }
    return 0;
}

} // namespace

CardFaceColors CardFaceColors::forCard(const QColor& card, const QColor& text, bool glossy)
{
    CardFaceColors colors;
    ReadableText::Extremes face;
    face.add(card.rgb());
    colors.text = ReadableText::readableColor(text, face).value_or(text);
    const qreal luminosity = card.toHsl().lightnessF();
    colors.gradientTop = atLuminosity(card, 0.8 * luminosity);
    colors.gradientBottom = atLuminosity(card, 0.8 * luminosity + 0.2);
    if (!glossy)
        return colors;
    // The gradient darkens the top and lightens the bottom: each end is held where the text reads.
    colors.gradientTop = heldTo(colors.gradientTop, card, colors.text);
    colors.gradientBottom = heldTo(colors.gradientBottom, card, colors.text);
    colors.glossStrength = glossStrengthFor(colors.gradientTop, colors.gradientBottom, colors.text);
    return colors;
}
