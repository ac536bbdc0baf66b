#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudCompletePage;
}

// The cloud wizard's last page: the wallet and the location set up.
class CloudCompletePage : public QWidget {
    Q_OBJECT
public:
    explicit CloudCompletePage(QWidget* parent = nullptr);
    ~CloudCompletePage() override;

    // With whether its first sync failed: the set-up stays, and the page says the wallet is not
    // synced yet rather than that all is done.
    void showLink(const QString& walletPath, const QString& locationName, bool firstSyncFailed);

signals:
    void closeClicked();

private:
    std::unique_ptr<Ui::CloudCompletePage> m_ui;
};
