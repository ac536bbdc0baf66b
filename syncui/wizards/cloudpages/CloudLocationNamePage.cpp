/*
 * Proposes a name for a new sync location and checks what the user makes of it. setServiceName()
 * has to come before prepare(), which builds the proposal from the service's name. The Sync button
 * only emits a signal; the name is checked when acceptName() is called.
 */
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"

#include "sync/setup/TargetQuickList.h"
#include "ui_CloudLocationNamePage.h"

CloudLocationNamePage::CloudLocationNamePage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CloudLocationNamePage>())
{
    m_ui->setupUi(this);
    connect(m_ui->syncButton, &QPushButton::clicked, this, &CloudLocationNamePage::syncClicked);
    connect(m_ui->locationNameCancelButton, &QPushButton::clicked, this, &CloudLocationNamePage::cancelClicked);
    // An emptied field keeps its message, so the request for a name stays until something is
    // typed.
    connect(m_ui->locationNameTextField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_ui->locationNameErrorTextField->hide();
    });
}

CloudLocationNamePage::~CloudLocationNamePage() = default;

void CloudLocationNamePage::setServiceName(const QString& service)
{
    m_service = service;
    m_ui->exampleServiceAccountName->setText(tr("Example: Joe's %1 or your %1 account name.").arg(service));
}

void CloudLocationNamePage::prepare(const QString& displayName)
{
    QString name = displayName;
    // For the service "Dropbox", "Ann" becomes "Ann - Dropbox", while "Ann's dropbox" stays as it
    // is because case is ignored.
    if (!name.contains(m_service, Qt::CaseInsensitive))
        name += QStringLiteral(" - %1").arg(m_service);
    m_ui->locationNameTextField->setText(name);
    // Still needed beside the textChanged handler, which does not run when the field already holds
    // this text.
    m_ui->locationNameErrorTextField->hide();
}

QString CloudLocationNamePage::name() const { return m_ui->locationNameTextField->text(); }

bool CloudLocationNamePage::acceptName(const TargetQuickList& targets)
{
    const QString typed = name();
    QString problem;
    if (typed.isEmpty())
        problem = tr("Please enter a location name.");
    else if (targets.doesTargetAlreadyExistWithUserFriendlyName(typed, nullptr))
        problem = tr("Please enter a different location name because this one is already being used.");
    // Set even when there is no problem, which clears the text of an earlier refusal.
    m_ui->locationNameErrorTextField->setText(problem);
    m_ui->locationNameErrorTextField->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        m_ui->locationNameTextField->setFocus();
    return problem.isEmpty();
}
