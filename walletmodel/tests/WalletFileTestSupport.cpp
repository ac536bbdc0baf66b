/*
 * Reads a closed wallet file back through the engine for the tests, and sets up the Linux platform
 * during static initialization.
 */
#include "WalletFileTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/Wallet.h"

StoredSettings::StoredSettings(const QString& path) : bytes(172, 0)
{
    DBWallet::Wallet wallet;
    bool created = false;
    // If the open fails, all 172 bytes stay zero and the commit count stays 0.
    if (wallet.openFile(wideCString(path).c_str(), created, 4, 0) != 0)
        return;
    wallet.getSettings(bytes.data(), static_cast<uint32_t>(bytes.size()));
    commitCount = wallet.getCommitCount();
}

// Low byte first: the bytes 2C 01 give 0x012C, 300.
uint16_t StoredSettings::get16(uint32_t offset) const { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); }

uint32_t StoredSettings::get32(uint32_t offset) const
{
    return uint32_t(get16(offset)) | uint32_t(get16(offset + 2)) << 16;
}

#include "base/posix/PosixPlatform.h"

namespace {
// The Linux platform serves the engine in every test of the wallet model.
[[maybe_unused]] const cpplib::PlatformFactory* const g_platform = platformlibposix::initPosixPlatform();
} // namespace
