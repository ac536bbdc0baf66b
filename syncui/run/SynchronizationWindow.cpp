#include "syncui/run/SynchronizationWindow.h"

#include "syncui/run/SyncSheets.h"
#include "ui_Synchronization.h"

#include <QHeaderView>
#include <QTimer>

SynchronizationWindow::SynchronizationWindow(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::Synchronization>())
{
    m_ui->setupUi(this);
    m_ui->syncTable->setModel(&m_model);
    m_ui->syncTable->verticalHeader()->hide();
    m_ui->syncTable->horizontalHeader()->setStretchLastSection(true);
    m_ui->syncTable->setColumnWidth(SyncLinksModel::CheckSync, 48);
    m_ui->syncTable->setColumnWidth(SyncLinksModel::WalletName, 200);
    connect(m_ui->checkAllButton, &QPushButton::clicked, this, [this] { m_model.setAllChecked(true); });
    connect(m_ui->uncheckAllButton, &QPushButton::clicked, this, [this] { m_model.setAllChecked(false); });
    connect(m_ui->syncButton, &QPushButton::clicked, this, &SynchronizationWindow::syncClicked);
    connect(m_ui->cancelConfirmButton, &QPushButton::clicked, this, &SynchronizationWindow::reject);
    connect(m_ui->cancelProgressButton, &QPushButton::clicked, this, &SynchronizationWindow::reject);
}

SynchronizationWindow::~SynchronizationWindow() = default;

void SynchronizationWindow::showList() { m_ui->stack->setCurrentWidget(m_ui->listPage); }

void SynchronizationWindow::showProgress()
{
    m_ui->stack->setCurrentWidget(m_ui->progressPage);
    m_ui->busyIndicator->setMaximum(0);
}

bool SynchronizationWindow::isShowingProgress() const { return m_ui->stack->currentWidget() == m_ui->progressPage; }

void SynchronizationWindow::setProgress(int percent) { m_ui->levelIndicator->setValue(percent); }

int SynchronizationWindow::progress() const { return m_ui->levelIndicator->value(); }

// A stopped indicator is a full bar standing still.
void SynchronizationWindow::stopBusyIndicator()
{
    m_ui->busyIndicator->setMaximum(1);
    m_ui->busyIndicator->setValue(1);
}

DeviceNotReadySheet& SynchronizationWindow::notReadySheet()
{
    if (!m_notReady)
        m_notReady = new DeviceNotReadySheet(this);
    return *m_notReady;
}

IpAddressSheet& SynchronizationWindow::ipAddressSheet()
{
    if (!m_ipAddress)
        m_ipAddress = new IpAddressSheet(this);
    return *m_ipAddress;
}

SyncPasswordSheet& SynchronizationWindow::passwordSheet()
{
    if (!m_password)
        m_password = new SyncPasswordSheet(this);
    return *m_password;
}

void SynchronizationWindow::reject()
{
    if (!shouldClose || shouldClose())
        QDialog::reject();
}

void SynchronizationWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    QTimer::singleShot(0, this, [this] {
        if (firstShown)
            firstShown();
    });
}
