/*
 * Shows the form's page for the first sync and passes its Cancel button on as cancelClicked;
 * ending the run is left to whoever receives that signal.
 */
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"

#include "ui_CloudSyncingPage.h"

CloudSyncingPage::CloudSyncingPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudSyncingPage>())
{
    m_ui->setupUi(this);
    connect(m_ui->syncingCancelButton, &QPushButton::clicked, this, &CloudSyncingPage::cancelClicked);
}

CloudSyncingPage::~CloudSyncingPage() = default;

void CloudSyncingPage::setRunning(bool running) { m_ui->syncProgressIndicator->setVisible(running); }
