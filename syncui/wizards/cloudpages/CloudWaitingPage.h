#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudWaitingPage;
}

// The cloud wizard's page while the service answers a request.
class CloudWaitingPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudWaitingPage(QWidget* parent = nullptr);
    ~CloudWaitingPage() override;

    void setServiceName(const QString& service);
    // The indicator turns only while the page waits.
    void setRunning(bool running);

signals:
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudWaitingPage> m_ui;
};
