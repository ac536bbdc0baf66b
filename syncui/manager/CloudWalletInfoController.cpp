/*
 * Shows the cloud wallet notice as a modal dialog built on the stack, so it is gone when the call
 * returns; the result is true however the dialog was closed.
 */
#include "syncui/manager/CloudWalletInfoController.h"

#include "appkit/AppSeams.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_CloudWalletInfo.h"

#include <QDialog>

bool CloudWalletInfoController::showCloudWalletInfoWindow()
{
    QDialog window;
    Ui::CloudWalletInfo ui;
    ui.setupUi(&window);
    window.setObjectName("cloudWalletInfo");
    ui.cloudWalletIcon->setPixmap(syncSetupImage(QStringLiteral("WalletFileLogo32.tiff")));
    connect(ui.closeButton, &QPushButton::clicked, &window, &QDialog::accept);
    AppSeams::modalRunner().runModal(window);
    return true;
}
