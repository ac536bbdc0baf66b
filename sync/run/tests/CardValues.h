#pragma once
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace runtest {

// A card's own field for a password (the first field of its type, in the protected part).
inline constexpr uint16_t kPasswordField = DBWallet::DDCardRec::FIRST_CARD_FIELD;

// What a user sees of one card: its name, notes and password, and the bytes of its picture and of
// its attachment (empty when it has none).
struct CardValues {
    std::wstring name, notes, password;
    std::vector<uint8_t> picture, attachment;
};

// Every card of the wallet file at `path` (password "secret"); empty when it does not open.
std::vector<CardValues> valuesOf(const std::wstring& path);
// How many of the cards are named `prefix` or so numbered (a card kept in two versions).
long countNamed(const std::vector<CardValues>& cards, const std::wstring& prefix);
// The cards and their values, a line each, for a failure's message.
std::string listed(const std::vector<CardValues>& cards);

// The card of that name, decrypted, changed by `edit` and stored in one transaction.
void changeCard(const std::wstring& path, const std::wstring& name,
                const std::function<uint32_t(DBWallet::Wallet&, DBWallet::DDCardRec&)>& edit);
void setPassword(const std::wstring& path, const std::wstring& name, const wchar_t* password);
void rename(const std::wstring& path, const std::wstring& name, const wchar_t* newName);
// The card renamed, or moved to the category of that name (made when there is none), as the card
// list does: the record's header alone changes, its protected part is stored as it was.
void renameInList(const std::wstring& path, const wchar_t* name, const wchar_t* newName);
void moveTo(const std::wstring& path, const wchar_t* name, const wchar_t* category);
// The file's bytes embedded in the card's picture or attachment slot, under the file name given.
void putFile(const std::wstring& path, const std::wstring& name, int slot, const std::vector<uint8_t>& bytes,
             const wchar_t* fileName);
void removeFile(const std::wstring& path, const std::wstring& name, int slot);

} // namespace runtest
