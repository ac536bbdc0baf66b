#pragma once

class QWidget;

// The notice shown once Touch ID has been switched on for a wallet.
class BiometricWarningController {
public:
    static void showBiometricWarningWindow(QWidget* parent = nullptr);
};
