/*
 * Builds a one-button notice on the stack and runs it modally through the application's modal
 * runner.
 */
#include "app/BiometricWarningController.h"

#include "appkit/AppSeams.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void BiometricWarningController::showBiometricWarningWindow(QWidget* parent)
{
    // The label, layout and button box are children of this stack object, so they go with it when
    // the function returns and need no delete.
    QDialog window(parent);
    window.setObjectName("biometricWarningWindow");
    window.setWindowTitle(QDialog::tr("Touch ID"));
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QLabel(QDialog::tr("Touch ID is now used to unlock this wallet. If your fingerprints change, "
                                        "unlock it with its password and switch Touch ID on again."),
                            &window);
    text->setObjectName("warningLabel");
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&window);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("okButton");
    layout->addWidget(buttons);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    // The result is dropped: a notice closed with Escape counts the same as OK.
    AppSeams::modalRunner().runModal(window);
}
