#pragma once
#include <QString>

class WalletDocument;

// The maintenance commands typed into a wallet window's search field: whole words, compared
// with letter case, that open diagnostic windows or set stored settings back. Their alerts have
// one "OK" button and are not translated.
class MaintenanceCommands {
public:
    enum class Ending {
        NotACommand,
        Stop,   // the command was all
        Search, // the text is then searched for like any other
    };
    static Ending run(const QString& text, WalletDocument& document);
};
