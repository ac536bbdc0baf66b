#pragma once
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace synctesting {

// A real wallet file made for a test through the engine's own wallet object.
class TestWallet {
public:
    // Creates the file (format `version`) with the password, or without one when it is null.
    TestWallet(const std::wstring& path, uint32_t version = 13, const wchar_t* password = L"secret");
    ~TestWallet();

    // One transaction around the work; its code.
    uint32_t change(const std::function<uint32_t()>& work);
    // A category at the top level or under the parent; its id (0 on failure).
    uint64_t addCategory(const wchar_t* name, uint64_t parentId = 0);
    // A card (type 0, the notes as its protected text) after the edit has run; its id (0 on
    // failure).
    uint64_t addCard(const wchar_t* name, uint64_t categoryId, const wchar_t* notes = nullptr,
                     const std::function<uint32_t(DBWallet::DDCardRec&)>& edit = {});
    // A shortcut to the source card; its id (0 on failure).
    uint64_t addShortcut(const wchar_t* name, uint64_t categoryId, uint64_t sourceId);
    // The user changes the (unlocked) wallet's password, on a computer whose clock says `atSeconds`
    // (seconds since 1970, UTC); its code.
    uint32_t changePassword(const wchar_t* password, uint32_t atSeconds);
    // Replaces the notes of a card in one transaction; its code.
    uint32_t editNotes(uint64_t id, const wchar_t* notes);
    // The id of the card of that name; 0 when there is none.
    uint64_t cardId(const wchar_t* name);
    // The stored record of a card (encrypted as stored).
    uint32_t getCard(uint64_t id, DBWallet::DDCardRec& card) { return wallet.getCard(id, card); }

    DBWallet::Wallet wallet;
};

// Name -> notes of every card of a wallet file, read with the password; empty when it does not open.
std::map<std::wstring, std::wstring> cardsOf(const std::wstring& path, const wchar_t* password = L"secret");

// The format version of a wallet file, read without its password; 0 when it does not open.
uint32_t versionOf(const std::wstring& path);
// The block file's commit counter of a wallet file; 0 when it does not open.
uint32_t commitCountOf(const std::wstring& path);
// The id of a key-ring wallet's data key, which every copy of the wallet shares; 0 when the file
// does not open or keeps no key ring.
uint64_t dataKeyIdOf(const std::wstring& path);

// Bytes that differ from file to file.
std::vector<uint8_t> sampleBytes(size_t size, uint8_t seed);

} // namespace synctesting
