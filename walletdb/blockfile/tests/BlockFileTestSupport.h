#pragma once
#include "base/testing/BlockFileImage.h"
#include "base/testing/ImageReader.h"
#include "base/testing/MemoryPlatform.h"

#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace blockfiletest {

inline const wchar_t* const kWalletPath = L"/wallets/test.wlt";

// Tests of the block file over memory files.
class BlockFileTest : public ::testing::Test {
protected:
    kestrintesting::MemoryFileSystem& files() { return platform.files(); }
    std::vector<uint8_t> fileBytes() { return files().content(kWalletPath); }

    std::unique_ptr<DBWallet::DBAccess> make(uint32_t format = 2)
    {
        return std::make_unique<DBWallet::DBAccess>(&platform, format);
    }

    // Opens (creating when missing) the test wallet; fails the test on an error.
    std::unique_ptr<DBWallet::DBAccess> openWallet(uint32_t format = 2, uint32_t mode = 0)
    {
        auto db = make(format);
        bool created = false;
        const uint32_t code = db->open(kWalletPath, created, mode, 0);
        EXPECT_EQ(code, DBWallet::RESULT_OK);
        return db;
    }

    // Writes `bytes` as the data of block `index` of a section.
    static uint32_t writeData(DBWallet::DBAccess& db, uint32_t section, uint32_t index,
                              const std::vector<uint8_t>& bytes)
    {
        DBWallet::BlockHolder block(db);
        if (uint32_t code = block.get(section, index))
            return code;
        if (uint32_t code = block.write())
            return code;
        std::memcpy(block.data(), bytes.data(), std::min<size_t>(bytes.size(), 512));
        return DBWallet::RESULT_OK;
    }

    static std::vector<uint8_t> readData(DBWallet::DBAccess& db, uint32_t section, uint32_t index)
    {
        DBWallet::BlockHolder block(db);
        EXPECT_EQ(block.get(section, index), DBWallet::RESULT_OK);
        if (!block.node())
            return {};
        return std::vector<uint8_t>(block.data(), block.data() + 512);
    }

    static uint8_t entryByte(DBWallet::DBAccess& db, uint32_t section, uint32_t offset)
    {
        uint8_t entry[64] = {};
        EXPECT_EQ(db.getSectionEntry(section, entry), DBWallet::RESULT_OK);
        return entry[offset];
    }

    static uint16_t entryWord(DBWallet::DBAccess& db, uint32_t section, uint32_t offset)
    {
        return uint16_t(entryByte(db, section, offset) | (entryByte(db, section, offset + 1) << 8));
    }

    // The committed state read by the format alone: every block referenced once, below the
    // block count and inside the file, and the bitmap marks exactly the referenced blocks.
    static ImageState expectConsistent(const std::vector<uint8_t>& bytes)
    {
        ImageState state = readImage(bytes);
        EXPECT_EQ(state.error, "");
        std::vector<uint32_t> referenced;
        for (const auto& [block, times] : state.references) {
            EXPECT_EQ(times, 1) << "block " << block;
            EXPECT_LT(block, state.blockCount) << "block " << block;
            referenced.push_back(block);
        }
        EXPECT_EQ(state.bitmap, referenced);
        EXPECT_GE(bytes.size(), size_t(state.blockCount) * 512);
        return state;
    }

    kestrintesting::MemoryPlatform platform;
};

} // namespace blockfiletest
