#pragma once
#include "base/testing/WalletImage.h"

#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "walletdb/versions/WalletDbCommon.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cpplib {
class PlatformFactory;
}

// Whole wallets for the tests of the common database, the encryption data and the factory.
namespace wallettest {

using Database = std::unique_ptr<DBWallet::WalletDbCommon>;

cpplib::TCRefPtr<cpplib::File> fileAt(const std::wstring& path, cpplib::PlatformFactory* platform = nullptr);

// createOrOpenWallet on the path: created in the version when missing, else opened.
Database openWallet(const std::wstring& path, uint32_t& code, uint32_t version = 0, uint32_t minimumVersion = 0,
                    cpplib::PlatformFactory* platform = nullptr);
inline Database openWallet(const ScratchFile& file, uint32_t& code, uint32_t version = 0, uint32_t minimumVersion = 0)
{
    return openWallet(file.widePath(), code, version, minimumVersion);
}

// The bytes of the file as they are on disk now.
std::vector<uint8_t> fileBytes(const ScratchFile& file);

// One write transaction around the work.
uint32_t change(DBWallet::WalletDatabase& db, const std::function<uint32_t()>& work);

// A new top-level category, committed; its id.
uint64_t addCategory(DBWallet::WalletDatabase& db, const wchar_t* name);
// A new card of type 0 whose notes hold the secret, optionally with an embedded picture, committed.
uint32_t addCard(DBWallet::WalletDatabase& db, uint64_t categoryId, const wchar_t* name, const wchar_t* secret,
                 const std::vector<uint8_t>* picture = nullptr);
// The notes of the card, decrypted; the code of the read.
std::wstring cardSecret(DBWallet::WalletDatabase& db, uint64_t categoryId, const wchar_t* name, uint32_t& code);
// The bytes of the card's embedded picture, decrypted.
std::vector<uint8_t> cardPicture(DBWallet::WalletDatabase& db, uint64_t categoryId, const wchar_t* name,
                                 uint32_t& code);
// The stored words of the card section, as the table keeps them.
std::vector<uint16_t> cardTableWords(DBWallet::WalletDatabase& db);
// Writes settings bytes straight into the file's header, as another program might have.
uint32_t patchSettings(const std::wstring& path, const std::function<void(uint8_t* settings)>& patch);

} // namespace wallettest
