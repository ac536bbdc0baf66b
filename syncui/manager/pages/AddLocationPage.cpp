#include "syncui/manager/pages/AddLocationPage.h"

#include "ui_AddLocationPage.h"

AddLocationPage::AddLocationPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::AddLocationPage>())
{
    m_ui->setupUi(this);
    connect(m_ui->cloudSyncButton, &QPushButton::clicked, this, &AddLocationPage::cloudClicked);
    connect(m_ui->deviceSyncButton, &QPushButton::clicked, this, &AddLocationPage::deviceClicked);
    connect(m_ui->otherSyncButton, &QPushButton::clicked, this, &AddLocationPage::folderClicked);
}

AddLocationPage::~AddLocationPage() = default;

void AddLocationPage::setDeviceSyncEnabled(bool enabled) { m_ui->deviceSyncButton->setEnabled(enabled); }
