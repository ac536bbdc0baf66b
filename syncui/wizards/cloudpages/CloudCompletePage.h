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

    void showLink(const QString& walletPath, const QString& locationName);

signals:
    void closeClicked();

private:
    std::unique_ptr<Ui::CloudCompletePage> m_ui;
};
