#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudPasswordPage;
}

// The cloud wizard's question for the password of a cloud wallet, with its hint when it has one.
class CloudPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudPasswordPage(QWidget* parent = nullptr);
    ~CloudPasswordPage() override;

    // The wallet asked about, and its hint ("" hides the hint).
    void setWallet(const QString& walletName, const QString& hint);
    // On the way in: an empty field, no warning, no check under way.
    void prepare();
    QString password() const;
    // The indicator while the password is checked.
    void setChecking(bool checking);
    void showWrongPassword();

signals:
    void nextClicked();
    void backClicked();
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudPasswordPage> m_ui;
};
