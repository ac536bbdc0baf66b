#pragma once
#include <QString>

class QWidget;
class SyncSetup;
class Target;

// Whether the folder may take the cloud wallet's file of that name: at once when it holds no such
// file; otherwise only when the user wants to sync with the file there and, should that file sync
// with another cloud account than the selected one, to turn that link off (it is turned off then).
// The questions are sheets of the wizard.
bool acceptCloudWalletFolder(QWidget* wizard, SyncSetup& setup, const QString& folder, const QString& walletFileName,
                             const Target* selectedTarget);
