#pragma once
#include "base/ByteBuffer.h"
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "walletdb/VelmoList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace DBWallet {

class Category;
class CategoryList;
class Cryptor;
class DBAccess;
class DataRecordLister;
class DDCardRec;
class DDCardRecLister;
class ProgressReporter;

// The interface of an open wallet database: everything above the engine works on a wallet file
// through it. The version classes override operations in place; the list of operations is
// WalletDatabaseOperations.h.
class WalletDatabase {
public:
    // The key identity of formats 7 to 12: the password hash of the settings record, the 16
    // bytes after it and a word.
    struct KeyIdentity {
        uint8_t passwordHash[16] = {};
        uint8_t following[16] = {};
        uint32_t word = 0;
    };

    // A shortcut removed together with the card it stood for.
    struct RemovedShortcut {
        uint64_t id = 0;
        uint64_t parentId = 0;
    };

    // One card that failed validation.
    struct InvalidCardInfo {
        InvalidCardInfo() = default;
        // A null category path gives an empty path.
        InvalidCardInfo(uint64_t cardId, uint64_t parentId, uint32_t result, const wchar_t* name, uint16_t fieldId,
                        const wchar_t* categoryPath);

        uint64_t cardId = 0;
        uint64_t parentId = 0;
        uint32_t result = 0;
        uint16_t fieldId = 0;
        std::wstring name;
        std::wstring categoryPath;
    };

    using RemovedShortcutList = velmo::list<RemovedShortcut>;
    using InvalidCardList = velmo::list<InvalidCardInfo>;
    using IdList = velmo::list<uint64_t>;

    WalletDatabase() = default;
    WalletDatabase(const WalletDatabase&) = delete;
    WalletDatabase& operator=(const WalletDatabase&) = delete;
    virtual ~WalletDatabase() = default;

#define WALLET_DATABASE_OPERATION(result, name, parameters, arguments, fallback) virtual result name parameters = 0;
#include "walletdb/WalletDatabaseOperations.h"
#undef WALLET_DATABASE_OPERATION
};

} // namespace DBWallet
