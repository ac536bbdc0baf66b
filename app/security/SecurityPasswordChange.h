#pragma once
#include <QString>

#include <optional>

// The password change the security manager's pages are making: the password the wallet (or the
// cloud wallet) has now, once the user gave it, and the new one with its hint (none: no password).
struct SecurityPasswordChange {
    QString currentPassword;
    std::optional<QString> updatedPassword;
    QString updatedHint;

    // Wipes the passwords: they are secrets.
    void forget()
    {
        currentPassword.fill(QChar(0));
        currentPassword.clear();
        if (updatedPassword)
            updatedPassword->fill(QChar(0));
        updatedPassword.reset();
        updatedHint.clear();
    }
};
