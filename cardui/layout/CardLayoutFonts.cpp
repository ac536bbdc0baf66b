/*
 * Builds fonts from a hyphenated face name or from the application's font, both sized through
 * fontWithSize.
 */
#include "cardui/layout/CardLayoutFonts.h"

#include "appkit/widgets/TextMeasurer.h"

#include <QFontInfo>
#include <QGuiApplication>

QFont namedFont(const QString& name, int size, bool* available)
{
    // "Arial-BoldMT" splits into the family Arial and the style BoldMT, which starts with Bold; a
    // name without a dash is all family and not bold.
    const qsizetype dash = name.indexOf(u'-');
    const QString family = dash < 0 ? name : name.left(dash);
    QFont font(family);
    font.setBold(dash >= 0 && name.mid(dash + 1).startsWith(u"Bold"));
    font = fontWithSize(font, size);
    if (available) {
        // Metric-compatible aliases (Liberation Sans for Arial) count; the default face does not.
        const QString resolved = QFontInfo(font).family();
        *available = resolved.compare(family, Qt::CaseInsensitive) == 0 ||
                     resolved != QFontInfo(QGuiApplication::font()).family();
    }
    return font;
}

QFont systemFont(int size) { return fontWithSize(QGuiApplication::font(), size); }
