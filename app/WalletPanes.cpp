/*
 * Builds the settings keys of the window's panes and reads and writes their sizes and collapsed
 * state through them. Each accessor gets its key from a string function, which joins the pane's
 * base string and a suffix. A pane without a base string has a null key, and then reads give false
 * or the zero size and writes do nothing.
 */
#include "app/WalletPanes.h"

#include "appkit/UserPreferences.h"

#include <QRegularExpression>

namespace WalletPanes {

QString baseStringForPane(Pane pane)
{
    switch (pane) {
    case Pane::Navigation: return QStringLiteral("NavigationViewPane");
    case Pane::Card: return QStringLiteral("CardViewPane");
    case Pane::Properties: return QStringLiteral("PropertiesViewPane");
    case Pane::Other: break;
    }
    return QString();
}

namespace {

// For the card pane and "Size" this gives "CardViewPaneSize". The null test is needed because a
// null string plus a suffix would be plain "Size", a usable key that belongs to no pane.
QString keyFor(Pane pane, const char* suffix)
{
    const QString base = baseStringForPane(pane);
    return base.isNull() ? QString() : base + QLatin1String(suffix);
}

} // namespace

QString stringForCollapsedPane(Pane pane) { return keyFor(pane, "Collapsed"); }
QString stringForCanCollapsePane(Pane pane) { return keyFor(pane, "CanCollapse"); }
QString stringForPaneSize(Pane pane) { return keyFor(pane, "Size"); }
QString stringForMinimumPaneSize(Pane pane) { return keyFor(pane, "MinimumSize"); }

bool isCollapsedPane(Pane pane)
{
    const QString key = stringForCollapsedPane(pane);
    return !key.isNull() && UserPreferences::boolValue(key);
}

bool canCollapsePane(Pane pane)
{
    const QString key = stringForCanCollapsePane(pane);
    return !key.isNull() && UserPreferences::boolValue(key);
}

QSize minimumSizeOfPane(Pane pane)
{
    const QString key = stringForMinimumPaneSize(pane);
    return key.isNull() ? QSize(0, 0) : sizeFromString(UserPreferences::stringValue(key));
}

QSize savedSizeOfPane(Pane pane)
{
    const QString key = stringForPaneSize(pane);
    return key.isNull() ? QSize(0, 0) : sizeFromString(UserPreferences::stringValue(key));
}

// The text comes from the preferences' own formatter and must keep the form sizeFromString()
// accepts, or savedSizeOfPane() would read the zero size.
void saveSize(const QSize& size, Pane pane)
{
    const QString key = stringForPaneSize(pane);
    if (!key.isNull())
        UserPreferences::setValue(key, UserPreferences::stringFromSize(size));
}

void setCollapsed(Pane pane, bool collapsed)
{
    const QString key = stringForCollapsedPane(pane);
    if (!key.isNull())
        UserPreferences::setValue(key, collapsed);
}

QSize sizeFromString(const QString& text)
{
    // The anchors make the whole text count: "{300, 200}" and "{ 300,200 }" both give 300 by 200,
    // while "{300}" or trailing text gives the zero size. A minus sign is accepted, so callers can
    // get negative sizes.
    static const QRegularExpression form(QStringLiteral("^\\{\\s*(-?\\d+)\\s*,\\s*(-?\\d+)\\s*\\}$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize(0, 0);
}

} // namespace WalletPanes
