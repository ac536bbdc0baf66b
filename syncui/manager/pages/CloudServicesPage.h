#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudServicesPage;
}

// The sync manager's choice of a cloud service to set up, without a wallet.
class CloudServicesPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudServicesPage(QWidget* parent = nullptr);
    ~CloudServicesPage() override;

signals:
    // The service's target class: "DropboxTarget", "GDriveTarget", "OneDriveTarget" or
    // "iCloudTarget".
    void serviceChosen(const QString& targetClass);

private:
    std::unique_ptr<Ui::CloudServicesPage> m_ui;
};
