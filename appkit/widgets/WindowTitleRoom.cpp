#include "appkit/widgets/WindowTitleRoom.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

namespace {

// The window's icon and its close, minimise and maximise buttons, with the window manager's margins.
constexpr int kTitleBarButtons = 4;
constexpr int kTitleBarMargins = 32;

// The title as Qt hands it to the window manager: the application's name after the window's own.
QString shownTitle(const QWidget& window)
{
    const QString title = window.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        return application;
    if (application.isEmpty() || title.contains(application))
        return title;
    return title + QStringLiteral(" \u2014 ") + application;
}

bool hasTitleBar(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

} // namespace

int WindowTitleRoom::neededWidth(const QWidget& window)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int button = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(bold).horizontalAdvance(shownTitle(window)) + kTitleBarButtons * button + kTitleBarMargins;
}

bool WindowTitleRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (hasTitleBar(*window))
            makeRoom(*window);
    }
    return QObject::eventFilter(watched, event);
}

void WindowTitleRoom::makeRoom(QWidget& window)
{
    const int needed = neededWidth(window);
    // An alert sets its own fixed size from its layout when it shows: the room goes into the layout.
    if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        const QString marker = QStringLiteral("kestrinTitleRoom");
        if (!grid || box->property(marker.toUtf8().constData()).toBool())
            return;
        box->setProperty(marker.toUtf8().constData(), true);
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
        return;
    }
    if (window.minimumWidth() < needed && window.maximumWidth() >= needed)
        window.setMinimumWidth(needed);
    if (window.width() < needed && window.maximumWidth() >= needed)
        window.resize(needed, window.height());
}
