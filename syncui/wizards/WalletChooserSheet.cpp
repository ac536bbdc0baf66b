/*
 * Carries the choice of wallet through to the end of the sheet. Next either takes the open wallet
 * at once or sends the subclass to its list, which leads back through chooseDestinationFor(). Both
 * paths set the chosen path before ending with 1, so it can be read once the sheet is done.
 */
#include "syncui/wizards/WalletChooserSheet.h"

#include "syncui/wizards/WalletDestination.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

WalletChooserSheet::WalletChooserSheet(QWidget* parent, const QString& walletPath)
    : QDialog(parent), m_currentWalletPath(walletPath)
{
    setWindowModality(Qt::WindowModal);
}

void WalletChooserSheet::exitModalWindowWithCode(int code)
{
    // Runs while the sheet is still up, for cancelling as well as for a choice.
    aboutToEnd();
    done(code);
}

void WalletChooserSheet::reject() { exitModalWindowWithCode(setupsheet::kCancelledCode); }

void WalletChooserSheet::setUpChooseWalletPage(QRadioButton* openWallet, QLabel* walletName, QPushButton* next)
{
    connect(openWallet, &QRadioButton::toggled, this,
            [openWallet, next] { next->setText(openWallet->isChecked() ? tr("OK") : tr("Next")); });
    connect(next, &QPushButton::clicked, this, [this, openWallet] {
        if (!openWallet->isChecked()) {
            goToWalletList();
            return;
        }
        m_chosenWalletPath = m_currentWalletPath;
        exitModalWindowWithCode(setupsheet::kClosedCode);
    });
    walletName->setText(QFileInfo(m_currentWalletPath).fileName());
    // Comes after the connection, so that turning the button on also sets Next to "OK".
    openWallet->setChecked(true);
}

void WalletChooserSheet::chooseDestinationFor(const QString& walletName)
{
    m_chosenWalletName = walletName;
    const QString path = chooseWalletDestination(this, walletName);
    // With no place chosen the sheet stays up for another try.
    if (path.isNull())
        return;
    m_chosenWalletPath = path;
    exitModalWindowWithCode(setupsheet::kClosedCode);
}
