/*
 * Builds alerts and passes them to the AlertRunner that AppSeams holds at that moment. The show
 * helpers go through alertWithTitle and runModal, and the two-button ones turn the returned code
 * into a bool. No window is made here, so an installed runner can answer for the user.
 */
#include "appkit/Alert.h"

#include "appkit/AppSeams.h"
#include "base/qt/ErrorObject.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Alert", text); }

} // namespace

Alert Alert::alertWithTitle(const QString& title, const QString& message, const QString& defaultButton,
                            const QString& secondButton)
{
    Alert alert;
    if (!title.isEmpty())
        alert.messageText = title;
    if (!message.isEmpty())
        alert.informativeText = message;
    // Added without a check, so it is the first button and answers 1000.
    alert.buttons << defaultButton;
    if (!secondButton.isEmpty())
        alert.buttons << secondButton;
    return alert;
}

int Alert::runModal() const { return AppSeams::alerts().runModal(*this); }

void Alert::showModeless() const { AppSeams::alerts().showModeless(*this); }

void Alert::showAlertWithTitle(const QString& title) { showAlertWithTitle(title, QString()); }

void Alert::showAlertWithTitle(const QString& title, const QString& message)
{
    alertWithTitle(title, message, tr("OK"), QString()).runModal();
}

int Alert::showAlertWithTitle(const QString& title, const QString& message, const QString& defaultButton,
                              const QString& secondButton)
{
    return alertWithTitle(title, message, defaultButton, secondButton).runModal();
}

bool Alert::showOkCancelAlertWithTitle(const QString& title, const QString& message)
{
    // "Cancel" answers 1001, so it gives false.
    return showAlertWithTitle(title, message, tr("OK"), tr("Cancel")) == firstButtonReturn;
}

bool Alert::showYesNoAlertWithTitle(const QString& title, const QString& message)
{
    return showAlertWithTitle(title, message, tr("Yes"), tr("No")) == firstButtonReturn;
}

void Alert::presentError(const ErrorObject& error, QWidget* parent)
{
    // The error's description becomes the main text, with no informative text below it. A null
    // parent leaves the alert without a sheet.
    Alert alert = alertWithTitle(error.localizedDescription(), QString(), tr("OK"), QString());
    alert.parentWindow = parent;
    alert.runModal();
}
