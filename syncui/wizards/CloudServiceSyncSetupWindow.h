#pragma once
#include "syncui/wizards/SetupWizardWindow.h"

#include <memory>

class CloudAccountsPage;
class CloudChooseWalletPage;
class CloudCompletePage;
class CloudLocationNamePage;
class CloudPasswordPage;
class CloudSyncingPage;
class CloudWaitingPage;
class CloudWalletsPage;
class CloudWelcomePage;

namespace Ui {
class CloudServiceSyncSetup;
}

// The cloud wizard's sheet: its pages, one form each, stacked in the order of their numbers.
class CloudServiceSyncSetupWindow : public SetupWizardWindow {
    Q_OBJECT
public:
    explicit CloudServiceSyncSetupWindow(QWidget* parent = nullptr);
    ~CloudServiceSyncSetupWindow() override;

    void showPage(int page);
    // The service's name in the window title and in the pages that say it.
    void setServiceName(const QString& service);

    CloudWelcomePage* const welcome;
    CloudAccountsPage* const accounts;
    CloudChooseWalletPage* const chooseWallet;
    CloudLocationNamePage* const locationName;
    CloudSyncingPage* const syncing;
    CloudWalletsPage* const cloudWallets;
    CloudPasswordPage* const password;
    CloudWaitingPage* const waiting;
    CloudCompletePage* const complete;

private:
    std::unique_ptr<Ui::CloudServiceSyncSetup> m_ui;
};
