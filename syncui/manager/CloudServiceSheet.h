#pragma once
#include <QDialog>

#include <memory>

class QPushButton;

namespace Ui {
class CloudServiceSheet;
}

// The sync manager's choice of cloud service: one button per service and Cancel. A window-modal
// sheet of the manager, shown with open(); each button ends it.
class CloudServiceSheet : public QDialog {
    Q_OBJECT
public:
    explicit CloudServiceSheet(QWidget* parent);
    ~CloudServiceSheet() override;

    // The service button's object name ("gdriveServiceButton", ...).
    QPushButton* serviceButton(const QString& name) const;

private:
    std::unique_ptr<Ui::CloudServiceSheet> m_ui;
};

namespace syncui {

class LocationAdding;

// The cloud services' button of the Add page: the sheet of services (made once for the window it
// shows on), each of which opens its set-up wizard for the manager's wallet.
void chooseCloudService(LocationAdding& manager);

} // namespace syncui
