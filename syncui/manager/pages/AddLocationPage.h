#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class AddLocationPage;
}

// The sync manager's choice of the kind of location to add: a cloud service, a phone or tablet,
// or a folder.
class AddLocationPage : public QWidget {
    Q_OBJECT
public:
    explicit AddLocationPage(QWidget* parent = nullptr);
    ~AddLocationPage() override;

    // Phones and tablets pair only where the program finds devices.
    void setDeviceSyncEnabled(bool enabled);

signals:
    void cloudClicked();
    void deviceClicked();
    void folderClicked();

private:
    std::unique_ptr<Ui::AddLocationPage> m_ui;
};
