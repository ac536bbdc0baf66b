#pragma once
#include <QString>

class QWidget;

// Asks in which folder of this computer a wallet taken from a sync location goes (a folder
// holding a file of that name is taken only when the user wants to sync with that file), and
// leaves a bookmark of the wallet's new place. The wallet's full path, or a null string when the
// user cancelled or the place cannot be written (the error shown).
QString chooseWalletDestination(QWidget* parent, const QString& walletName);
