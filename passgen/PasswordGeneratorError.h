#pragma once
#include <QString>

// Why the password generator's front made no password: a code of its error table, the
// table's domain and the message shown to the user.
struct PasswordGeneratorError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};
