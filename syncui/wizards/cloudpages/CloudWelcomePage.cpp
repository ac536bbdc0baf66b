/*
 * Offers the log-on to a named service and shows why the last one failed. Clicks go out as
 * loginClicked and cancelClicked; the owner runs the log-on and reports back through
 * setLoginEnabled and showLoginFailure.
 */
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"

#include "ui_CloudWelcomePage.h"

CloudWelcomePage::CloudWelcomePage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudWelcomePage>())
{
    m_ui->setupUi(this);
    connect(m_ui->cloudLoginButton, &QPushButton::clicked, this, &CloudWelcomePage::loginClicked);
    connect(m_ui->welcomeCancelButton, &QPushButton::clicked, this, &CloudWelcomePage::cancelClicked);
    // No log-on has been tried yet, so the field stays hidden until showLoginFailure gets a text.
    m_ui->loginFailureTextField->hide();
}

CloudWelcomePage::~CloudWelcomePage() = default;

void CloudWelcomePage::setServiceName(const QString& service)
{
    m_ui->welcomeToServiceAccount->setText(tr("Welcome to %1 Sync!").arg(service));
    m_ui->cloudLoginButton->setText(tr("Logon to %1").arg(service));
}

void CloudWelcomePage::setLoginEnabled(bool enabled) { m_ui->cloudLoginButton->setEnabled(enabled); }

void CloudWelcomePage::showLoginFailure(const QString& cause)
{
    m_ui->loginFailureTextField->setText(cause);
    m_ui->loginFailureTextField->setVisible(!cause.isEmpty());
}
