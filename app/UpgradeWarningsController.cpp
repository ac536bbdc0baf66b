/*
 * Builds a short-lived modal dialog around the given card names and runs it through the modal
 * runner seam; nothing is returned or kept once it closes.
 */
#include "app/UpgradeWarningsController.h"

#include "appkit/AppSeams.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

void UpgradeWarningsController::showUpgradeWarningPanelForDamagedCards(const QStringList& damagedCards)
{
    // The dialog lives on the stack and becomes the parent of the widgets its layout takes in, so
    // they are freed with it on return.
    QDialog dialog;
    dialog.setObjectName("upgradeWarningsWindow");
    dialog.setWindowTitle(QCoreApplication::translate("UpgradeWarnings", "Conversion Warnings"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QCoreApplication::translate("UpgradeWarnings", "These cards could not be converted to the current format:")));
    auto* list = new QListWidget;
    list->setObjectName("damagedCardsTable");
    list->addItems(damagedCards);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    AppSeams::modalRunner().runModal(dialog);
}
