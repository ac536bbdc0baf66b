#pragma once
#include <QDialog>

#include <functional>

class QPushButton;

// The sync manager's choice of cloud service: one button per service and Cancel. A window-modal
// sheet of the manager, shown with open(); each button ends it.
class CloudServiceSheet : public QDialog {
    Q_OBJECT
public:
    explicit CloudServiceSheet(QWidget* parent);

    // The service button's object name ("gdriveServiceButton", ...).
    QPushButton* serviceButton(const QString& name) const;
};
