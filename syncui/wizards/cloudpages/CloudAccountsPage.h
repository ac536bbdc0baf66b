#pragma once
#include <QWidget>

#include <memory>
#include <vector>

class QStandardItemModel;
class Target;

namespace Ui {
class CloudAccountsPage;
}

// The cloud wizard's list of the service's stored accounts: one is chosen with Next (a warning
// asks for a choice when none is selected), or another is added.
class CloudAccountsPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudAccountsPage(QWidget* parent = nullptr);
    ~CloudAccountsPage() override;

    void setAccounts(std::vector<std::shared_ptr<Target>> accounts);
    // On the way in: no warning.
    void prepare();

signals:
    void accountChosen(const std::shared_ptr<Target>& account);
    void addAccountClicked();
    void cancelClicked();

private:
    void pressedNextButton();

    std::unique_ptr<Ui::CloudAccountsPage> m_ui;
    QStandardItemModel* m_model;
    std::vector<std::shared_ptr<Target>> m_accounts;
};
