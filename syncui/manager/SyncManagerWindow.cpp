#include "syncui/manager/SyncManagerWindow.h"

#include "ui_SyncManager.h"

#include <QEvent>
#include <QPainter>

SyncManagerWindow::SyncManagerWindow(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::SyncManager>())
{
    m_ui->setupUi(this);
}

SyncManagerWindow::~SyncManagerWindow() = default;

bool SyncManagerWindow::paintsPattern() const { return palette().color(QPalette::Window).lightnessF() >= 0.5; }

void SyncManagerWindow::reject()
{
    if (closeRequested)
        closeRequested();
    else
        QDialog::reject();
}

void SyncManagerWindow::paintEvent(QPaintEvent* event)
{
    if (paintsPattern()) {
        static const QPixmap pattern(QStringLiteral(":/app/BlueBackground.png"));
        QPainter(this).fillRect(rect(), QBrush(pattern));
    }
    QDialog::paintEvent(event);
}

void SyncManagerWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}
