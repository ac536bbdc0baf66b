#pragma once
#include <QString>

class CrashReporterService;
class SyncWindowsService;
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
    // What a command works on: the wallet's document and the services two commands call.
    struct Target {
        WalletDocument& document;
        CrashReporterService& crashReporter;
        SyncWindowsService& syncWindows;
    };
    static Ending run(const QString& text, const Target& target);
};
