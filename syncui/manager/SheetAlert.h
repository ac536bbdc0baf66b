#pragma once
#include <QString>

class QWidget;

// An alert shown as a sheet of the window: its message, informative text and one or two buttons.
// The answer is 1000 for the first button, 1001 for the second.
int showAlert(QWidget* window, const QString& message, const QString& informative, const QString& first,
              const QString& second = QString());
