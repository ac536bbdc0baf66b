#pragma once
#include "RecordingHost.h"
#include "WalletFileTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The id that asks the facade to give a new object one of its own.
constexpr uint64_t kNewId = ~uint64_t(0);

// Builds a wallet file through the engine alone, independent of the facade.
class EngineWallet {
public:
    // Opens the file, creating a no-password wallet when it is missing.
    explicit EngineWallet(const QString& path);
    ~EngineWallet();

    uint64_t addCategory(const wchar_t* name, uint64_t parentId = 0);
    // A card of the type (-1: no type field); extra changes the record before it is added.
    uint64_t addCard(const wchar_t* name, uint64_t parentId, int32_t type,
                     const std::function<void(DBWallet::DDCardRec&)>& extra = {});
    uint64_t addShortcut(const wchar_t* name, uint64_t parentId, uint64_t sourceId);
    // The card's record, decrypted.
    void readCard(uint64_t cardId, DBWallet::DDCardRec& card);
    bool cardExists(uint64_t cardId);
    void close();

    DBWallet::Wallet wallet;
};

// The tree as text, one line per object: its depth by indentation, kind, name and (for cards)
// type; loaded through a fresh facade when given a path.
QStringList describeTree(const WalletObjectList& objects);
QStringList describeFile(const QString& path);

// A facade over a test wallet with a recording host and error delegate.
struct OpenWallet {
    explicit OpenWallet(const QString& path);
    ~OpenWallet();
    RecordingHost host;
    RecordingErrorDelegate errors;
    WalletDatabaseFile file;
};
