#pragma once
#include "sync/locations/SyncLocation.h"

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
    // The kind of the chosen service.
    void serviceChosen(Sync::SyncLocationKind kind);

private:
    std::unique_ptr<Ui::CloudServicesPage> m_ui;
};
