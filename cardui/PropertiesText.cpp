/*
 * Looks up the window's texts in one translation context and shows messages in a modal alert that
 * belongs to the given window.
 */
#include "cardui/PropertiesText.h"

#include "appkit/Alert.h"
#include "base/qt/ErrorObject.h"

#include <QCoreApplication>
#include <QWidget>

namespace PropertiesText {

QString localized(const char* text) { return QCoreApplication::translate("PropertiesViewController", text); }

// Both texts arrive ready to show; only the button's title is looked up here.
void alert(QWidget* window, const QString& message, const QString& information)
{
    Alert box;
    box.messageText = message;
    box.informativeText = information;
    box.buttons = QStringList{localized("OK")};
    box.parentWindow = window;
    box.runModal();
}

void presentError(QWidget* window, const ErrorObject& error) { alert(window, error.localizedDescription(), QString()); }

} // namespace PropertiesText
