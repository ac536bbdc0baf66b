#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudWelcomePage;
}

// The cloud wizard's first page while no account of the service is stored: the way to log on.
class CloudWelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit CloudWelcomePage(QWidget* parent = nullptr);
    ~CloudWelcomePage() override;

    void setServiceName(const QString& service);
    // Off while a log-on is under way.
    void setLoginEnabled(bool enabled);
    // Why the last log-on did not sign in, below its button; empty hides it.
    void showLoginFailure(const QString& cause);

signals:
    void loginClicked();
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudWelcomePage> m_ui;
};
