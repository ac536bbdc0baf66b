/*
 * Builds the wizard's sheet by putting nine separately made pages into the stack of one form, and
 * switches between them by index. The constructor's order of insertion is what showPage relies on,
 * so a page added in the middle shifts the number of every later one. The pages are public, so
 * that the flows can connect to their buttons and fill them in directly.
 */
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"

#include "syncui/wizards/cloudpages/CloudAccountsPage.h"
#include "syncui/wizards/cloudpages/CloudChooseWalletPage.h"
#include "syncui/wizards/cloudpages/CloudCompletePage.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"
#include "syncui/wizards/cloudpages/CloudWaitingPage.h"
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"
#include "syncui/wizards/cloudpages/CloudWelcomePage.h"
#include "ui_CloudServiceSyncSetup.h"

#include <QPushButton>

CloudServiceSyncSetupWindow::CloudServiceSyncSetupWindow(QWidget* parent)
    : SetupWizardWindow(parent), welcome(new CloudWelcomePage), accounts(new CloudAccountsPage),
      chooseWallet(new CloudChooseWalletPage), locationName(new CloudLocationNamePage), syncing(new CloudSyncingPage),
      cloudWallets(new CloudWalletsPage), password(new CloudPasswordPage), waiting(new CloudWaitingPage),
      complete(new CloudCompletePage), m_ui(std::make_unique<Ui::CloudServiceSyncSetup>())
{
    // Creates the stack that the pages are added to, so it has to come first.
    m_ui->setupUi(this);
    // Their places are the pages' numbers.
    for (QWidget* page : std::initializer_list<QWidget*>{welcome, accounts, chooseWallet, locationName, syncing,
                                                         cloudWallets, password, waiting, complete})
        m_ui->setupTabView->addWidget(page);
    // The dialog keeps one default button, the last page's, as it did when the pages were one form.
    QPushButton* last = nullptr;
    // The search goes through all descendants, so it finds the pages' buttons only because the
    // pages are in the stack by now.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault()) {
            button->setDefault(false);
            // With default buttons on two pages, the first is cleared and forgotten and the second
            // remembered.
            last = button;
        }
    if (last)
        last->setDefault(true);
}

// Defined here, where the form's type is complete, because the header only declares it and the
// unique_ptr must be able to delete it.
CloudServiceSyncSetupWindow::~CloudServiceSyncSetupWindow() = default;

void CloudServiceSyncSetupWindow::showPage(int page) { m_ui->setupTabView->setCurrentIndex(page); }

// A page that newly shows the service's name has to be added to this list.
void CloudServiceSyncSetupWindow::setServiceName(const QString& service)
{
    setWindowTitle(tr("%1 Setup").arg(service));
    welcome->setServiceName(service);
    chooseWallet->setServiceName(service);
    locationName->setServiceName(service);
    waiting->setServiceName(service);
}
