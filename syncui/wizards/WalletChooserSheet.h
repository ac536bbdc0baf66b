#pragma once
#include "syncui/wizards/SetupSheetCodes.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;

// What the set-up's two wallet choosers (a folder's and a device's) share: the choice between the
// open wallet and a wallet of the location, the place here of a wallet taken from the location, and
// the end with 1 (a path chosen) or 0.
class WalletChooserSheet : public QDialog {
    Q_OBJECT
public:
    QString chosenWalletName() const { return m_chosenWalletName; }
    QString chosenWalletPath() const { return m_chosenWalletPath; }
    void exitModalWindowWithCode(int code);
    void reject() override;

protected:
    WalletChooserSheet(QWidget* parent, const QString& walletPath);

    // The choose-wallet page: the open wallet's name, its radio button on, Next reading "OK" while
    // it is on; Next takes the open wallet or goes to the list.
    void setUpChooseWalletPage(QRadioButton* openWallet, QLabel* walletName, QPushButton* next);
    virtual void goToWalletList() = 0;
    // Before the sheet ends.
    virtual void aboutToEnd() {}
    // The wallet of the location was chosen: its place here is asked for, and the sheet ends once
    // it has one.
    void chooseDestinationFor(const QString& walletName);

    QString m_currentWalletPath;

private:
    QString m_chosenWalletName;
    QString m_chosenWalletPath;
};
