#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"

#include <cstdint>
#include <memory>

namespace cpplib {
class PlatformFactory;
}

namespace DBWallet {

class DBAccess;
class WalletDbCommon;

// The text in the header of every wallet file.
extern const char* const kWalletBanner;

// The format version of new wallets when none is asked for: 13 at start; only 12 and 13 are
// taken, any other value is ignored.
[[nodiscard]] uint32_t getCurrentDatabaseVersion();
void setCurrentDatabaseVersion(uint32_t version);

// The database object of a version (0: the current one) over the block file, which it takes
// over; null and 41 for a version no class speaks.
std::unique_ptr<WalletDbCommon> createDbForVersion(uint32_t version, std::unique_ptr<DBAccess>& file, uint32_t& code);

// Opens the block file of the file object (creating the file when it is missing, in the version
// asked for, else the current one) and answers the database object of the file's version, not
// yet opened. 52 when the file is older than the minimum version (1 or more). A file this call
// created is deleted again when it fails.
std::unique_ptr<WalletDbCommon> openWalletDatabase(cpplib::PlatformFactory* platform,
                                                   const cpplib::TCRefPtr<cpplib::File>& file, bool& created,
                                                   uint32_t& code, uint32_t modeFlags, uint32_t minimumVersion,
                                                   uint32_t version, int creationAttribute);

// The whole road: openWalletDatabase, then create (new file) or open, then the categories
// loaded. Null and the code on failure; a file this call created is then deleted, and nothing is
// written to a file that failed to open.
std::unique_ptr<WalletDbCommon> createOrOpenWallet(cpplib::PlatformFactory* platform,
                                                   const cpplib::TCRefPtr<cpplib::File>& file, bool& created,
                                                   uint32_t& code, uint32_t modeFlags, uint32_t minimumVersion,
                                                   uint32_t version, int creationAttribute);

} // namespace DBWallet
