#pragma once
#include <QSize>
#include <QString>

// The wallet window's panes and what the settings store keeps of them: a base string per pane
// ("NavigationViewPane", "CardViewPane", "PropertiesViewPane"; other panes have none) with the
// suffixes "Collapsed", "CanCollapse", "Size" and "MinimumSize". Sizes are written "{w, h}"; a
// missing key reads NO or the zero size.
namespace WalletPanes {

enum class Pane { Navigation, Card, Properties, Other };

QString baseStringForPane(Pane pane);
QString stringForCollapsedPane(Pane pane);
QString stringForCanCollapsePane(Pane pane);
QString stringForPaneSize(Pane pane);
QString stringForMinimumPaneSize(Pane pane);

bool isCollapsedPane(Pane pane);
bool canCollapsePane(Pane pane);
QSize minimumSizeOfPane(Pane pane);
QSize savedSizeOfPane(Pane pane);
void saveSize(const QSize& size, Pane pane);
void setCollapsed(Pane pane, bool collapsed);

// "{w, h}" as the settings store keeps sizes; anything else is the zero size.
QSize sizeFromString(const QString& text);

} // namespace WalletPanes
