#pragma once
#include "base/qt/ErrorObject.h"
#include "base/testing/ScratchFolder.h"
#include "walletmodel/WalletErrorDelegate.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <vector>

namespace DBWallet {
class SettingsRecord;
}

// Records the errors a facade reports, as the document would present them.
struct RecordingErrorDelegate : WalletErrorDelegate {
    struct Report {
        ErrorObject error;
        const void* sender;
    };
    std::vector<Report> reports;
    void reportWalletError(const ErrorObject& error, const void* sender) override
    {
        reports.push_back({error, sender});
    }
};

// A private folder for the wallet files of one test.
struct WalletFolder {
    ScratchFolder scratch;
    QString path() const { return scratch.qtPath(); }
    QString file(const QString& name) const { return scratch.filePath(name); }
};

// The settings record and commit count of a closed wallet file, read through the engine.
struct StoredSettings {
    explicit StoredSettings(const QString& path);
    uint16_t get16(uint32_t offset) const;
    uint32_t get32(uint32_t offset) const;
    uint8_t byte(uint32_t offset) const { return bytes[offset]; }

    std::vector<uint8_t> bytes;
    uint32_t commitCount = 0;
};
