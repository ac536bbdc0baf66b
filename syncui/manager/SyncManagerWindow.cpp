/*
 * Assembles the window from its form and three pages, and routes each rejection of the dialog to a
 * callback. The background is chosen anew at each paint from the palette's lightness.
 */
#include "syncui/manager/SyncManagerWindow.h"

#include "syncui/manager/pages/AddLocationPage.h"
#include "syncui/manager/pages/CloudServicesPage.h"
#include "syncui/manager/pages/SyncLocationsPage.h"
#include "ui_SyncManager.h"

#include <QEvent>
#include <QPainter>

// The pages are made first so that Tab reaches their controls before the buttons below them.
SyncManagerWindow::SyncManagerWindow(QWidget* parent)
    : QDialog(parent), locations(new SyncLocationsPage(this)), addLocation(new AddLocationPage(this)),
      cloudServices(new CloudServicesPage(this)), m_ui(std::make_unique<Ui::SyncManager>())
{
    m_ui->setupUi(this);
    // showPage uses the Page values as indexes, so this order must match the enum.
    for (QWidget* page : std::initializer_list<QWidget*>{locations, addLocation, cloudServices})
        m_ui->setupTabs->addWidget(page);
}

void SyncManagerWindow::showPage(Page page) { m_ui->setupTabs->setCurrentIndex(page); }

SyncManagerWindow::~SyncManagerWindow() = default;

bool SyncManagerWindow::paintsPattern() const { return palette().color(QPalette::Window).lightnessF() >= 0.5; }

void SyncManagerWindow::reject()
{
    // With a callback set the dialog does not close by itself; the callback has to end it, as the
    // controller does by calling done.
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
    // A palette change can cross the 0.5 lightness limit, so the background is painted again.
    if (event->type() == QEvent::PaletteChange)
        update();
}
