/*
 * Ties the alert to its window before running it modally, then returns the number of the button
 * pressed.
 */
#include "syncui/manager/SheetAlert.h"

#include "appkit/Alert.h"

int showAlert(QWidget* window, const QString& message, const QString& informative, const QString& first,
              const QString& second)
{
    Alert alert = Alert::alertWithTitle(message, informative, first, second);
    alert.parentWindow = window;
    return alert.runModal();
}
