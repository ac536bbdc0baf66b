#pragma once
#include <QString>

class ErrorObject;
class QWidget;

// What the properties window and its pages say: messages and button titles are localized with
// their English text as key, in the one context of the window; informative texts stand as given.
namespace PropertiesText {

QString localized(const char* text);
// An alert of the window with the button "OK".
void alert(QWidget* window, const QString& message, const QString& information);
// The error's description in such an alert.
void presentError(QWidget* window, const ErrorObject& error);

} // namespace PropertiesText
