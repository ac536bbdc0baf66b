#pragma once
#include "base/testing/ScratchFolder.h"
#include "walletdb/Wallet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Opens (or creates) a wallet file; fails the test on a failure.
std::unique_ptr<DBWallet::Wallet> openWallet(const std::wstring& path, uint32_t creationVersion = 12,
                                             uint32_t modeFlags = 0);

// The ids of the sample wallet's categories and cards.
struct SampleIds {
    uint64_t banking = 0;
    uint64_t cards = 0;
    uint64_t other = 0;
    uint64_t visa = 0;
    uint64_t visaCopy = 0;
    uint64_t shortcut = 0;
    uint64_t note = 0;
};

// A wallet with a password, settings of every kind, a category tree, cards with fields, labels,
// own types and display settings, a shortcut, a picture shared by two cards and an attachment.
SampleIds makeSampleWallet(const std::wstring& path, const wchar_t* password, uint32_t version = 12);

// Everything of a wallet that its XML carries, for comparing two wallets.
struct WalletSnapshot {
    std::map<std::string, std::string> settings;
    // Depth first: id, parent id, name, icon, default type, custom icon, default template.
    std::vector<std::wstring> categories;
    // Card id: each field as "id=payload words" (the sections of embedded files left out), and each
    // embedded file as its name and bytes.
    std::map<uint64_t, std::vector<std::string>> cards;
    uint32_t commitCount = 0;

    bool operator==(const WalletSnapshot&) const = default;
};
// Reads the open, unlocked wallet; `withProtection` keeps the protected part's random block and
// hash, which only an encrypted round trip brings over unchanged.
WalletSnapshot snapshotOf(DBWallet::Wallet& wallet, bool withProtection);
std::ostream& operator<<(std::ostream& stream, const WalletSnapshot& snapshot);
