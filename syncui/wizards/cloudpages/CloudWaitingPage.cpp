/*
 * Shows which service is being accessed, with an indicator that the owner switches through
 * setRunning. Cancel is only passed on as cancelClicked, so the page itself neither stops the
 * request nor hides.
 */
#include "syncui/wizards/cloudpages/CloudWaitingPage.h"

#include "ui_CloudWaitingPage.h"

CloudWaitingPage::CloudWaitingPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudWaitingPage>())
{
    m_ui->setupUi(this);
    connect(m_ui->waitingCancelButton, &QPushButton::clicked, this, &CloudWaitingPage::cancelClicked);
}

CloudWaitingPage::~CloudWaitingPage() = default;

void CloudWaitingPage::setServiceName(const QString& service)
{
    m_ui->waitingPromptTextField->setText(tr("Accessing %1...").arg(service));
}

void CloudWaitingPage::setRunning(bool running) { m_ui->waitingProgressIndicator->setVisible(running); }
