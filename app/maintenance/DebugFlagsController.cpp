/*
 * Shows the stored logging switches as check boxes in a modal dialog and writes them back when
 * Done is pressed. The dialog is built on the first call and kept for later ones by the same
 * controller.
 */
#include "app/maintenance/DebugFlagsController.h"

#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "ui_DebugFlagsController.h"

DebugFlagsController::DebugFlagsController() = default;

DebugFlagsController::~DebugFlagsController() = default;

void DebugFlagsController::showDebugFlagsWindow()
{
    // Built and connected once: connecting on each call would make one press of Done run the slot
    // several times.
    if (!m_window) {
        m_window = std::make_unique<QDialog>();
        m_ui = std::make_unique<Ui::DebugFlags>();
        m_ui->setupUi(m_window.get());
        connect(m_ui->doneButton, &QPushButton::clicked, this, &DebugFlagsController::pressedDoneButton);
    }
    // Read again on every showing, so ticks left behind by a run that ended without Done do not
    // reappear.
    m_ui->writeLogToTandrelButton->setChecked(UserPreferences::debugFlagsWriteLogToTandrel());
    m_ui->logBonjourButton->setChecked(UserPreferences::debugFlagsLogBonjour());
    m_ui->logSyncQaLogButton->setChecked(UserPreferences::debugFlagsLogSyncQaLog());
    m_ui->logSyncSetupFtpButton->setChecked(UserPreferences::debugFlagsLogSyncSetup());
    m_ui->logUnitTestFtpServerButton->setChecked(UserPreferences::debugFlagsLogUnitTestFtpServer());
    m_window->setWindowModality(Qt::ApplicationModal);
    AppSeams::modalRunner().runModal(*m_window);
    m_window->hide();
}

void DebugFlagsController::pressedDoneButton()
{
    UserPreferences::setDebugFlagsWriteLogToTandrel(m_ui->writeLogToTandrelButton->isChecked());
    UserPreferences::setDebugFlagsLogBonjour(m_ui->logBonjourButton->isChecked());
    UserPreferences::setDebugFlagsLogSyncQaLog(m_ui->logSyncQaLogButton->isChecked());
    UserPreferences::setDebugFlagsLogSyncSetup(m_ui->logSyncSetupFtpButton->isChecked());
    UserPreferences::setDebugFlagsLogUnitTestFtpServer(m_ui->logUnitTestFtpServerButton->isChecked());
    // Accepting comes after the five values are stored and closes the dialog.
    m_window->accept();
}
