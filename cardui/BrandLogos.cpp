/*
 * Paints small word badges for card brands with QPainter. A brand's text is matched to a badge
 * name, the badge name gives the word, and the word sets the width of the image. A miss at either
 * lookup ends in a null image. The badges are not kept, so a repeated call paints again.
 */
#include "cardui/BrandLogos.h"

#include "cardui/layout/CardLayoutFonts.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

// The word each badge shows.
const QHash<QString, QString>& badgeWords()
{
    static const QHash<QString, QString> words = {
        {"VisaLogo", "VISA"},
        {"MasterCardLogo", "MasterCard"},
        {"AmericanExpressLogo", "AMEX"},
        {"DiscoverLogo", "DISCOVER"},
        {"DinersClubLogo", "Diners Club"},
        {"MaestroLogo", "Maestro"},
        {"CreditCardLogo", "CREDIT CARD"},
    };
    return words;
}

} // namespace

QImage brandLogoNamed(const QString& name)
{
    const QString word = badgeWords().value(name);
    // value() gives an empty string for an unknown name, so this test ends the call before a font
    // or an image is made.
    if (word.isEmpty())
        return {};
    const QFont font = namedFont(QStringLiteral("Arial-BoldMT"), 16);
    const QFontMetricsF metrics(font);
    // The text's advance is rounded up to whole pixels and gets 8 more on each side: an advance of
    // 41.3 makes a badge 58 wide and 30 high.
    const QSizeF size(std::ceil(metrics.horizontalAdvance(word)) + 16, 30);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so that it is neither
    // smeared over two rows nor cut at the image's edge.
    box.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 6, 6);
    painter.fillPath(box, QColor(255, 255, 255, 235));
    painter.setPen(QPen(QColor(40, 40, 60), 1));
    painter.drawPath(box);
    painter.setFont(font);
    painter.setPen(QColor(20, 30, 90));
    painter.drawText(QRectF(QPointF(), size), Qt::AlignCenter, word);
    return image;
}

QImage brandLogoForText(const QString& brand)
{
    // Several texts may share a badge: "Optima" finds "AmericanExpressLogo" and so shows "AMEX". A
    // name in the second column must also be a key of badgeWords(), or the match still gives a
    // null image.
    static const std::pair<const char*, const char*> brands[] = {
        {"Visa", "VisaLogo"},
        {"MasterCard", "MasterCardLogo"},
        {"American Express", "AmericanExpressLogo"},
        {"Optima", "AmericanExpressLogo"},
        {"Discover", "DiscoverLogo"},
        {"Diner's Club", "DinersClubLogo"},
        {"Diners Club", "DinersClubLogo"},
        {"Maestro", "MaestroLogo"},
        {"Switch", "CreditCardLogo"},
        {"CarteBlanche", "CreditCardLogo"},
        {"EuroCheque", "CreditCardLogo"},
    };
    for (const auto& [text, name] : brands)
        if (brand.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return brandLogoNamed(QLatin1String(name));
    return {};
}
