/*
 * Builds two small containers section by section with the writer, header and payload code, without
 * going through the container class, and can store them as seed files. Every file in the seed
 * folder is then unlocked and extracted through CloudWalletContainer with the fuzz target's
 * password bytes, so a format change that would make the seeds useless shows up here.
 */
#include "CloudWalletTestSupport.h"
#include "base/PlatformFactory.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudSyncDevice.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/cloudwallet/CloudWalletHeader.h"
#include "sync/cloudwallet/CloudWalletPayload.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Sync;
using namespace cloudwallettest;

namespace {

// The fuzz target's password bytes.
const Bytes kFuzzPasswordBytes = {'c', 'l', 'o', 'u', 'd', '-', 'w', 'a', 'l', 'l', 'e', 't', '-', 'f', 'u', 'z'};

// A small container keyed with the fuzz target's bytes at one derivation round.
Bytes seedContainer(size_t walletSize, bool withDevice)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    cpplib::TCRefPtr<CloudWalletHeader> header = new CloudWalletHeader(2);
    // Matches the 1 that the test below passes to its containers. It is set before createKey(),
    // which derives with it.
    header->setIterations(1);
    header->setHint(L"seed");
    header->setNoPassword(0);
    const ByteBuffer key = header->createKey(kFuzzPasswordBytes.data(), uint32_t(kFuzzPasswordBytes.size()));
    // The order is fixed: version, header, device list, wallet data. The list is written even when
    // it has no entry, because load() refuses a container without DEVS.
    EXPECT_EQ(0, writer->beginGroup(sbffTag("KWLT")));
    EXPECT_EQ(0, writer->putU32(sbffTag("CWVR"), 2));
    EXPECT_EQ(0, header->write(*writer, sbffTag("HEDR")));
    EXPECT_EQ(0, writer->beginGroup(sbffTag("DEVS")));
    if (withDevice) {
        EXPECT_EQ(0, CloudSyncDevice(77, L"Seed", 13, 2, 0, 1).write(*writer, sbffTag("DEVD")));
    }
    EXPECT_EQ(0, writer->endGroup(sbffTag("DEVS")));
    // A repeatable pattern in place of a real wallet: 0, 7, 14 and so on, wrapping at 251, so byte
    // 36 is 252 % 251 = 1. A size of 0 gives an empty payload.
    Bytes wallet(walletSize);
    for (size_t i = 0; i < walletSize; ++i)
        wallet[i] = uint8_t(i * 7 % 251);
    EXPECT_EQ(0, writePayload(key, *files.reading(wallet), *writer));
    EXPECT_EQ(0, writer->endGroup(sbffTag("KWLT")));
    return files.written();
}

} // namespace

// Writes the fuzz seeds when KESTRIN_WRITE_SEEDS is set; otherwise checks that the committed
// ones still open with the target's bytes.
TEST(CloudWalletFuzzSeeds, OpenWithTheTargetsPasswordBytes)
{
    const std::filesystem::path folder(CLOUDWALLET_FUZZ_SEEDS);
    if (std::getenv("KESTRIN_WRITE_SEEDS")) {
        std::filesystem::create_directories(folder);
        const struct {
            const char* name;
            Bytes bytes;
        } seeds[] = {{"empty-wallet.cwlt", seedContainer(0, false)}, {"small-wallet.cwlt", seedContainer(3000, true)}};
        for (const auto& seed : seeds) {
            std::ofstream out(folder / seed.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        }
    }
    ScratchFolder scratch;
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const cpplib::TCRefPtr<cpplib::FileSystem> fs = GetPlatform()->getFileSystem();
        cpplib::TCRefPtr<CloudWalletContainer> wallet =
            new CloudWalletContainer(fs->makeFile(entry.path().wstring().c_str()), 1);
        ASSERT_EQ(0, wallet->unlock(kFuzzPasswordBytes.data(), uint32_t(kFuzzPasswordBytes.size()))) << entry.path();
        EXPECT_EQ(0, wallet->extractWallet(fs->makeFile(scratch.file("out.wlt").c_str()))) << entry.path();
        ++opened;
    }
    // An empty folder would pass the loop without a single check. The number has to follow when a
    // seed is added or removed.
    EXPECT_EQ(2, opened);
}
