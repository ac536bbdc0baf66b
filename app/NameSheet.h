#pragma once
#include <QString>

#include <functional>

class QDialog;
class QLineEdit;
class QWidget;

// A window-modal sheet that asks for a name: a label, the field "nameField", an optional widget
// below it and the buttons "okButton" (default) and "cancelButton", which call the two steps and
// leave closing the sheet to them.
struct NameSheet {
    QDialog* dialog = nullptr;
    QLineEdit* nameField = nullptr;

    static NameSheet make(QWidget* parent, const QString& objectName, const QString& prompt, QWidget* extra,
                          std::function<void()> ok, std::function<void()> cancel);
    // Proposes the name and shows the sheet with the name selected for typing over.
    void open(const QString& proposedName) const;
};
