/*
 * Gives a test a block file on disk and short ways to change and inspect it. A test first calls
 * openImage or create, then makes changes through commit, and may call reopen to see what the file
 * itself holds. The helpers return result codes, 0 for success, so that tests can assert on them.
 */
#pragma once
#include "base/testing/WalletImage.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A block file in a scratch file: hand-built from an image, or new.
struct StorageFixture {
    explicit StorageFixture(const char* name) : scratch(name) {}

    uint32_t openImage(const WalletImage& image)
    {
        image.writeTo(scratch.path());
        return reopen();
    }
    // A new, empty block file.
    uint32_t create()
    {
        bool created = false;
        const uint32_t result = file.open(scratch.widePath().c_str(), created, 0, 0);
        // A file that was already there opens without error but is not new, so it answers 1.
        return result ? result : created ? 0u : 1u;
    }
    uint32_t reopen()
    {
        // The same DBAccess is used again, so it has to let go of the file first.
        file.close();
        bool created = false;
        return file.open(scratch.widePath().c_str(), created, 0, 0);
    }
    // One committed write transaction around the change.
    uint32_t commit(const std::function<uint32_t()>& change)
    {
        if (uint32_t result = file.beginTransaction(true))
            return result;
        // The change runs inside the transaction, and its result is handed to endTransaction,
        // whose answer the caller gets.
        return file.endTransaction(change());
    }
    std::vector<uint8_t> entry(uint32_t section)
    {
        std::vector<uint8_t> bytes(DBWallet::BlockFileLayout::ENTRY_SIZE);
        EXPECT_EQ(file.getSectionEntry(section, bytes.data()), DBWallet::RESULT_OK);
        return bytes;
    }
    // The raw stored bytes of a section's data block.
    std::vector<uint8_t> block(uint32_t section, uint32_t index)
    {
        DBWallet::BlockHolder holder(file);
        if (holder.get(section, index) != 0)
            return {};
        // Copied, because the holder ends with this function.
        return std::vector<uint8_t>(holder.data(), holder.data() + DBWallet::BlockFileLayout::BLOCK_SIZE);
    }

    // Declared before the file: members are destroyed in reverse order, so the file goes before
    // its scratch path.
    ScratchFile scratch;
    DBWallet::DBAccess file;
};

// Low byte first: 0x14, 0x01 gives 0x0114 = 276. The caller must make sure that offset + 1 is
// inside the vector.
inline uint16_t le16(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}
