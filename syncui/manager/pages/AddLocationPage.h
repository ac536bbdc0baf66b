#pragma once
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class AddLocationPage;
}
namespace syncui {
struct AddLocationButton;
}

// The sync manager's choice of the kind of location to add: a button a family of kinds, as the
// kinds table lists them (a cloud service, a phone or tablet, a folder).
class AddLocationPage : public QWidget {
    Q_OBJECT
public:
    explicit AddLocationPage(QWidget* parent = nullptr);
    ~AddLocationPage() override;

    // Enables the buttons of the families the manager can set up.
    void enableButtons(const std::function<bool(const syncui::AddLocationButton&)>& available);

signals:
    void addClicked(const syncui::AddLocationButton* button);

private:
    std::unique_ptr<Ui::AddLocationPage> m_ui;
};
