#pragma once
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Old wallets for the upgrader's tests and what the tests read back from upgraded ones.
namespace upgradetest {

uint32_t openWalletFile(DBWallet::Wallet& wallet, const std::wstring& path);

// A wallet of format 10 or 11 at `path`: `fill` works on a format-13 wallet at `scratchPath`
// (password given or none for a no-password wallet), which is then written as a copy in the
// older format. The two formats keep today's layouts, so a copy is a faithful file of them.
void writeOlderCopy(const std::wstring& scratchPath, const std::wstring& path, uint32_t version,
                    const wchar_t* password, const std::function<void(DBWallet::Wallet&)>& fill);

// A card made new in the category, of the type, with the name; `edit` adds fields before it is
// added (encrypted) in one transaction.
uint32_t addCard(DBWallet::Wallet& wallet, uint64_t category, const wchar_t* name, int32_t cardType,
                 const std::function<uint32_t(DBWallet::DDCardRec&)>& edit = {});

// The card read back decrypted; fails the test when it is missing.
void readCard(DBWallet::Wallet& wallet, uint64_t category, const wchar_t* name, DBWallet::DDCardRec& card);

// The bytes of a card's embedded file, decrypted; empty when it has none.
std::vector<uint8_t> embeddedFile(DBWallet::Wallet& wallet, const DBWallet::DDCardRec& card, int slot);

// The record's fields without those that every store makes anew (card id, random block,
// protected hash) and with the end marker's padding dropped, so that a converted card can be
// compared with a record written by hand.
std::vector<uint16_t> comparableFields(const DBWallet::DDRecord& record);

} // namespace upgradetest
