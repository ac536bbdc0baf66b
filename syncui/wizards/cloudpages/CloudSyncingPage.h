#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudSyncingPage;
}

// The cloud wizard's page while the first sync runs.
class CloudSyncingPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudSyncingPage(QWidget* parent = nullptr);
    ~CloudSyncingPage() override;

    // The indicator turns only while the run goes on.
    void setRunning(bool running);

signals:
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudSyncingPage> m_ui;
};
