/*
 * Hands a user's wish to close the sheet to the controller's callback, ending it directly without
 * one or when the application quits.
 */
#include "syncui/wizards/SetupWizardWindow.h"

#include <QCoreApplication>

SetupWizardWindow::SetupWizardWindow(QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { endSheet(QDialog::Rejected); });
}

void SetupWizardWindow::reject()
{
    if (closeRequested)
        closeRequested();
    else
        endSheet(QDialog::Rejected);
}

// Goes past reject(), so closeRequested is not asked again.
void SetupWizardWindow::endSheet(int code) { QDialog::done(code); }
