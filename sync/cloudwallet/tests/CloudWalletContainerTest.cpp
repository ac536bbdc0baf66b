/*
 * Small wallet files are packed into container files, opened again and compared byte for byte with
 * what went in. Each step often gets a new container object, so that whatever it knows has to come
 * from the file and not from the memory of the step before. Containers written by hand as hex
 * cover loading and the device list. Forced failures (a failing stream, zlib without memory,
 * missing random bytes, a killed child process) check that the container file stays whole and that
 * no temporary is left for good. Those test hooks outlive the object under test, so a test that
 * sets one takes it back itself.
 */
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "CloudWalletTestSupport.h"
#include "base/PlatformFactory.h"
#include "base/posix/TemporarySteps.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/CloudWalletKeyCache.h"
#include "sync/cloudwallet/SbffReader.h"
#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Sync;
using namespace cloudwallettest;

namespace {

// Few rounds keep each key derivation quick. The first test looks for this number in the ITER
// section, which shows that the constructor's argument reaches the file.
constexpr uint32_t kTestIterations = 100;

cpplib::TCRefPtr<cpplib::File> fileAt(const std::wstring& path)
{
    return GetPlatform()->getFileSystem()->makeFile(path.c_str());
}

// Gives a new object on every call, with nothing loaded. Several tests go straight to packWallet()
// or unlock() on it, so they also rely on those calls reading the existing file by themselves.
cpplib::TCRefPtr<CloudWalletContainer> containerAt(const std::wstring& path)
{
    return new CloudWalletContainer(fileAt(path), kTestIterations);
}

// Makes a wallet file and closes it.
void makeWallet(const std::wstring& path, uint32_t version, const wchar_t* password)
{
    // ASSERT can only be used in a function that returns void. A failure here leaves this helper
    // but not the test that called it.
    synctesting::TestWallet wallet(path, version, password);
    ASSERT_NE(0u, wallet.addCategory(L"Cards"));
    // A null password alone is not the whole setup: the wallet is also marked with
    // setNoPassword(), which runs inside change().
    if (!password) {
        ASSERT_EQ(0u, wallet.change([&] { return wallet.wallet.setNoPassword(); }));
    }
}

// The password bytes the wallet keeps, as a location passes them.
ByteBuffer passwordBytesOf(const std::wstring& path)
{
    // The checks are EXPECT because ASSERT does not compile in a function that returns a value.
    // Only the last output of exportKeyRecords() is handed on; the kind, rounds, salt and iv are
    // dropped. The transaction ends before the wallet is closed.
    DBWallet::Wallet wallet;
    bool created = false;
    EXPECT_EQ(0u, wallet.openFile(path.c_str(), created, 4, 0));
    uint32_t kind = 0, rounds = 0;
    ByteBuffer salt, iv, bytes;
    EXPECT_EQ(0u, wallet.beginTransaction(false));
    EXPECT_EQ(0u, wallet.exportKeyRecords(kind, rounds, salt, iv, bytes));
    wallet.endTransaction(0);
    wallet.close();
    return bytes;
}

// Replaces the whole content, so it can lay out a new file or overwrite a container that an
// earlier step has stored.
void writeBytes(const std::wstring& path, const Bytes& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The payload of the first bytes section with this tag.
Bytes sectionPayload(const Bytes& file, const char* wanted)
{
    // Reads the headers in file order and keeps no count of depth, so a section is found no matter
    // which group it sits in. An empty result means that no bytes section has the tag.
    MemoryFiles files;
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(file));
    SbffTag tag;
    uint32_t type = 0, size = 0;
    while (reader->readHeader(tag, type, size) == 0) {
        // Type 1 marks a bytes section. Checking it together with the tag passes over a group or a
        // number of the same name.
        if (std::string(tag.begin(), tag.end()) == wanted && type == 1) {
            Bytes payload(size);
            reader->readBytes(payload.data(), size);
            return payload;
        }
        if (reader->skip())
            break;
    }
    return {};
}

// Same walk for 32-bit numbers, type 2. The odd value at the end stands for a missing section: it
// differs from the small numbers the tests expect, and a check for "first + 1 equals second" fails
// as well when both files lack the tag.
uint32_t u32Of(const Bytes& file, const char* tag)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(file));
    SbffTag t;
    uint32_t type = 0, size = 0, value = 0;
    while (reader->readHeader(t, type, size) == 0) {
        if (std::string(t.begin(), t.end()) == tag && type == 2) {
            reader->readU32(value);
            return value;
        }
        if (reader->skip())
            break;
    }
    return 0xDEADBEEF;
}

// A stream that fails its Nth write, as a full disk would.
class FailingStream : public ForwardingStream {
public:
    // The counters are static because wrap() is handed over as a plain function and the test never
    // sees the stream it makes. Counting starts at 1, so with failAt at 0 no write fails.
    static inline int failAt = 0;
    static inline int writes = 0;
    using ForwardingStream::ForwardingStream;
    static cpplib::TCRefPtr<cpplib::FileStream> wrap(const cpplib::TCRefPtr<cpplib::FileStream>& inner)
    {
        return new FailingStream(inner);
    }
    bool write(const void* b, size_t l, size_t& d) override
    {
        // Only the write with this number fails; later ones go through again. A store that went on
        // after the error would therefore finish with a gap in its data, which the tests would
        // notice.
        if (++writes == failAt) {
            d = 0;
            return false;
        }
        return m_inner->write(b, l, d);
    }
    // This is the code the store has to pass on: the test expects packWallet() to return it
    // negated, as -ENOSPC.
    int getLastError() override { return ENOSPC; }
};

// The scratch folder has to stay the first member: members are initialised in the order of
// declaration, and both paths are made from it.
struct Folder {
    ScratchFolder scratch;
    std::wstring wallet = scratch.file("local.wlt");
    std::wstring container = scratch.file("remote.cwlt");
};

} // namespace

TEST(CloudWalletContainer, PackCreatesAContainerThatExtractsTheSameWallet)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    cpplib::TCRefPtr<CloudWalletContainer> packer = containerAt(f.container);
    // Nothing has been written at this path yet, and load() still has to answer 0: a container
    // that does not exist is a valid start for packing.
    ASSERT_EQ(0, packer->load());
    ASSERT_EQ(0, packer->packWallet(fileAt(f.wallet)));
    const Bytes file = bytesOf(f.container);
    // A wallet of format 13 gives container version 2; the format 12 test below gets version 1
    // from the same call.
    EXPECT_EQ(2u, u32Of(file, "CWVR"));
    EXPECT_EQ(kTestIterations, u32Of(file, "ITER"));
    const std::vector<std::string> tags = sectionTags(file);
    for (const char* tag : {"INST", "INRD", "INIV", "NOPW", "SALT", "PWVD", "DEVS", "WDAT", "WBLK"})
        EXPECT_NE(tags.end(), std::find(tags.begin(), tags.end(), tag)) << tag;

    // A second object knows nothing of the packer's key, so the unlock depends on the file and the
    // wallet's password bytes alone.
    cpplib::TCRefPtr<CloudWalletContainer> reader = containerAt(f.container);
    ASSERT_EQ(0, reader->load());
    const ByteBuffer bytes = passwordBytesOf(f.wallet);
    ASSERT_EQ(0, reader->unlock(bytes.data(), bytes.size()));
    const std::wstring target = f.scratch.file("extracted.wlt");
    ASSERT_EQ(0, reader->extractWallet(fileAt(target)));
    EXPECT_EQ(bytesOf(f.wallet), bytesOf(target));
    // The full list of names also shows that neither packing nor extracting left a temporary file
    // behind.
    EXPECT_EQ((std::vector<std::string>{"extracted.wlt", "local.wlt", "remote.cwlt"}), f.scratch.names());
}

TEST(CloudWalletContainer, RepackKeepsTheKeyUntilThePasswordChanges)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const Bytes first = bytesOf(f.container);

    // Packing the same wallet again must keep the salt and the password check value, which means
    // the key stays, while the change version CHVR goes up by exactly one.
    cpplib::TCRefPtr<CloudWalletContainer> again = containerAt(f.container);
    ASSERT_EQ(0, again->packWallet(fileAt(f.wallet)));
    const Bytes second = bytesOf(f.container);
    EXPECT_EQ(sectionPayload(first, "SALT"), sectionPayload(second, "SALT"));
    EXPECT_EQ(sectionPayload(first, "PWVD"), sectionPayload(second, "PWVD"));
    EXPECT_EQ(u32Of(first, "CHVR") + 1, u32Of(second, "CHVR"));

    const std::wstring changed = f.scratch.file("changed.wlt");
    makeWallet(changed, 13, L"another");
    // A wallet with another password goes into the same container. The salt must change with it,
    // and the first wallet's bytes must no longer unlock the result.
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(changed)));
    const Bytes third = bytesOf(f.container);
    EXPECT_NE(sectionPayload(second, "SALT"), sectionPayload(third, "SALT"));
    const ByteBuffer oldBytes = passwordBytesOf(f.wallet);
    cpplib::TCRefPtr<CloudWalletContainer> locked = containerAt(f.container);
    EXPECT_EQ(kWrongPassword, locked->unlock(oldBytes.data(), oldBytes.size()));
    EXPECT_FALSE(locked->isUnlocked());
}

TEST(CloudWalletContainer, AFormat12WalletMakesAVersion1Container)
{
    Folder f;
    makeWallet(f.wallet, 12, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const Bytes file = bytesOf(f.container);
    EXPECT_EQ(1u, u32Of(file, "CWVR"));
    const std::vector<std::string> tags = sectionTags(file);
    for (const char* tag : {"INST", "INRD", "INIV", "NOPW"})
        EXPECT_EQ(tags.end(), std::find(tags.begin(), tags.end(), tag)) << tag;
    // setPassword() takes the password as text, where unlock() takes the bytes that the wallet
    // keeps. The format 12 container is opened by the first way.
    cpplib::TCRefPtr<CloudWalletContainer> reader = containerAt(f.container);
    ASSERT_EQ(0, reader->setPassword(L"secret"));
    const std::wstring target = f.scratch.file("out.wlt");
    ASSERT_EQ(0, reader->extractWallet(fileAt(target)));
    EXPECT_EQ(bytesOf(f.wallet), bytesOf(target));
}

TEST(CloudWalletContainer, UnlockRefusesOtherBytesWithoutDerivingAgain)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
    const Bytes wrong(48, 0x11);
    EXPECT_EQ(kWrongPassword, container->unlock(wrong.data(), 48));
    EXPECT_FALSE(container->isUnlocked());
    const ByteBuffer bytes = passwordBytesOf(f.wallet);
    ASSERT_EQ(0, container->unlock(bytes.data(), bytes.size()));
    // Counted after the first correct unlock, which may still derive a key. From here on, the
    // container has to answer both the wrong and the right bytes without another derivation.
    const uint64_t derivations = CloudWalletHeader::derivationCount();
    EXPECT_EQ(kWrongPassword, container->unlock(wrong.data(), 48));
    EXPECT_EQ(0, container->unlock(bytes.data(), bytes.size()));
    EXPECT_EQ(derivations, CloudWalletHeader::derivationCount());
    // A wallet with a password has no password-free unlock.
    cpplib::TCRefPtr<CloudWalletContainer> other = containerAt(f.container);
    EXPECT_EQ(kWrongPassword, other->unlockWithoutPassword());
}

TEST(CloudWalletContainer, NoPasswordContainersOpenFromTheKeyCache)
{
    Folder f;
    // Keys cached by an earlier test would hide a missing entry, so the cache starts empty and the
    // pack below has to fill it.
    CloudWalletKeyCache::clear();
    makeWallet(f.wallet, 13, nullptr);
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    EXPECT_TRUE(containerAt(f.container)->hasNoPassword());
    // The copy has the same content under another path. Unlocking it with the derivation count
    // unchanged shows that the cached key is found by what the container holds, not by where it
    // lies.
    const std::wstring copy = f.scratch.file("copy.cwlt");
    writeBytes(copy, bytesOf(f.container));
    const uint64_t derivations = CloudWalletHeader::derivationCount();
    cpplib::TCRefPtr<CloudWalletContainer> second = containerAt(copy);
    ASSERT_EQ(0, second->unlockWithoutPassword());
    EXPECT_EQ(derivations, CloudWalletHeader::derivationCount());
    const std::wstring target = f.scratch.file("out.wlt");
    ASSERT_EQ(0, second->extractWallet(fileAt(target)));
    EXPECT_EQ(bytesOf(f.wallet), bytesOf(target));
}

TEST(CloudWalletContainer, LoadErrorsAndDeviceEntriesLaidOutByHand)
{
    // A section starts with four tag bytes, then three bytes of size, low byte first, then one
    // byte of type. So 43575652 04000002 02000000 is CWVR, four bytes long, type 2, value 2. Types
    // 05 and 06 open and close a group. This prefix opens KWLT, gives container version 2 and
    // closes a header group that names wallet format 13 (0D).
    const std::string start = "4B574C54 00000005 43575652 04000002 02000000"
                              "48454452 00000005 44425652 04000002 0D000000 48454452 00000006";
    const std::string devices = "44455653 00000005";
    // Closes the device list and opens the wallet data, where the bytes end. load() still has to
    // return 0, so it does not need the blocks behind that point.
    const std::string rest = "44455653 00000006 57444154 00000005";
    const struct {
        const char* name;
        std::string hex;
        int32_t expected;
    } cases[] = {
        {"container version 3", "4B574C54 00000005 43575652 04000002 03000000", kContainerTooNew},
        {"empty file", "", kSbffBadHeader},
        {"no KWLT", "58585858 00000005", kUnexpectedSection},
        {"no DEVS", start + "57444154 00000005", kUnexpectedSection},
        {"a device list holding something else", start + devices + "58585858 00000005", kUnexpectedSection},
        {"an unknown section inside an entry",
         start + devices +
             "44455644 00000005 44564944 08000003 0100000000000000 4E455731 05000001 0102030405 000000"
             "44455644 00000006" +
             rest,
         0},
    };
    // Each case gets its own folder, so no file from the case before can influence the result.
    for (const auto& c : cases) {
        Folder f;
        writeBytes(f.container, hexBytes(c.hex));
        EXPECT_EQ(c.expected, containerAt(f.container)->load()) << c.name;
    }

    // One entry that holds nothing but its id, 7. The other values have to be filled in by the
    // load.
    Folder f;
    writeBytes(f.container, hexBytes(start + devices +
                                     "44455644 00000005 44564944 08000003 0700000000000000 44455644 00000006" + rest));
    cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
    ASSERT_EQ(0, container->load());
    ASSERT_EQ(1u, container->getDevices().size());
    const auto device = container->getDevices()[0];
    EXPECT_EQ(7u, device->getId());
    EXPECT_EQ(L"", device->getName());
    // An entry without versions of its own takes those of the container it is in: 13 from DBVR and
    // 2 from CWVR. The name and the change values stay empty or 0.
    EXPECT_EQ(13u, device->getWalletVersion());
    EXPECT_EQ(2u, device->getContainerVersion());
    EXPECT_EQ(0u, device->getChangeTime());
    EXPECT_EQ(0u, device->getChangeVersion());
}

TEST(CloudWalletContainer, AFailedLoadKeepsThePreviousHeader)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    cpplib::TCRefPtr<CloudWalletContainer> packer = containerAt(f.container);
    ASSERT_EQ(0, packer->packWallet(fileAt(f.wallet)));
    cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
    ASSERT_EQ(0, container->load());
    ASSERT_EQ(0, container->storeDeviceList()); // drops the reader: the next load reads again
    writeBytes(f.container, hexBytes("4B574C54 00000005 43575652 04000002 03000000"));
    // The file now claims version 3 and is refused. The object must go on with what it loaded
    // before, so it still reports version 2.
    EXPECT_EQ(kContainerTooNew, container->load());
    EXPECT_EQ(2u, container->getFormatVersion());
    const ByteBuffer bytes = passwordBytesOf(f.wallet);
    EXPECT_EQ(0, container->unlock(bytes.data(), bytes.size())); // the kept header still verifies
}

TEST(CloudWalletContainer, ANewDeviceIsTheOnlyEntryAndSetsNoLowerVersions)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
    uint64_t ownId = 0;
    // The container has no file at this point. The new entry waits in the object until
    // packWallet() writes it.
    ASSERT_EQ(0, container->createDevice(L"This computer", ownId));
    EXPECT_NE(0u, ownId);
    ASSERT_EQ(0, container->packWallet(fileAt(f.wallet)));

    cpplib::TCRefPtr<CloudWalletContainer> reader = containerAt(f.container);
    ASSERT_EQ(0, reader->load());
    ASSERT_EQ(1u, reader->getDevices().size());
    EXPECT_EQ(ownId, reader->getDevices()[0]->getId());
    EXPECT_EQ(L"This computer", reader->getDevices()[0]->getName());
    uint32_t walletVersion = 0, containerVersion = 0;
    // With a single entry the minimum is that entry's own pair, so a device that writes format 13
    // must not record anything lower.
    ASSERT_EQ(0, reader->getMinDeviceVersions(walletVersion, containerVersion));
    EXPECT_EQ(13u, walletVersion);
    EXPECT_EQ(2u, containerVersion);
}

TEST(CloudWalletContainer, StoreDeviceListCopiesTheBlocksWithoutAKey)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const Bytes before = bytesOf(f.container);

    cpplib::TCRefPtr<CloudWalletContainer> unchanged = containerAt(f.container);
    ASSERT_EQ(0, unchanged->load());
    // Nothing was changed, so the rewritten file must be the same byte for byte, CHVR included. No
    // unlock comes before it: the encrypted blocks are copied as they are.
    ASSERT_EQ(0, unchanged->storeDeviceList());
    EXPECT_EQ(before, bytesOf(f.container));

    cpplib::TCRefPtr<CloudWalletContainer> renamed = containerAt(f.container);
    ASSERT_EQ(0, renamed->load());
    ASSERT_EQ(0, renamed->setDevice(L"Laptop", 42));
    ASSERT_EQ(0, renamed->storeDeviceList());
    const Bytes after = bytesOf(f.container);
    EXPECT_NE(before, after);
    // The new entry makes the device list longer and shifts everything after it. Comparing from
    // the WDAT tag to the end leaves that shift out and checks the blocks alone.
    const auto wdat = [](const Bytes& file) {
        const std::string text(file.begin(), file.end());
        return Bytes(file.begin() + text.find("WDAT"), file.end());
    };
    EXPECT_EQ(wdat(before), wdat(after));
    cpplib::TCRefPtr<CloudWalletContainer> reread = containerAt(f.container);
    ASSERT_EQ(0, reread->load());
    ASSERT_EQ(1u, reread->getDevices().size());
    EXPECT_EQ(42u, reread->getDevices()[0]->getId());

    // Removing the own id clears it: the next write adds no own entry.
    ASSERT_EQ(0, reread->setDevice(L"Laptop", 42));
    ASSERT_EQ(0, reread->removeDevice(42));
    ASSERT_EQ(0, reread->storeDeviceList());
    cpplib::TCRefPtr<CloudWalletContainer> last = containerAt(f.container);
    ASSERT_EQ(0, last->load());
    EXPECT_TRUE(last->getDevices().empty());
}

namespace {
// The same opening as in the load test above: container version 2 and a header for wallet format
// 13.
const std::string kStart = "4B574C54 00000005 43575652 04000002 02000000"
                           "48454452 00000005 44425652 04000002 0D000000 48454452 00000006";
// Entries: id 1 reads wallets up to 12, id 2 containers up to 1, id 3 has no name.
const std::string kOlderDevices = "44455653 00000005"
                                  "44455644 00000005 44564944 08000003 0100000000000000"
                                  "44425652 04000002 0C000000 44455644 00000006"
                                  "44455644 00000005 44564944 08000003 0200000000000000"
                                  "43575652 04000002 01000000 44455644 00000006"
                                  "44455644 00000005 44564944 08000003 0300000000000000 44455644 00000006"
                                  "44455653 00000006 57444154 00000005";

// Loads the file anew and gives the ids in the order they are stored, which the tests on the entry
// order depend on.
std::vector<uint64_t> deviceIds(const std::wstring& path)
{
    cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(path);
    EXPECT_EQ(0, container->load());
    std::vector<uint64_t> ids;
    for (const auto& device : container->getDevices())
        ids.push_back(device->getId());
    return ids;
}
} // namespace

TEST(CloudWalletContainer, StoringAWalletLeavesOutDevicesThatCannotReadIt)
{
    // Format 13 needs container version 2. Id 1 stops at wallet format 12 and id 2 at container
    // version 1, so both are dropped; id 3 names no limits, takes 13 and 2 from the file and
    // stays. Format 12 is stored as version 1, which all three can read. The own entry, 9, comes
    // last in both runs.
    for (uint32_t version : {13u, 12u}) {
        Folder f;
        makeWallet(f.wallet, version, L"secret");
        writeBytes(f.container, hexBytes(kStart + kOlderDevices));
        cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
        ASSERT_EQ(0, container->setDevice(L"Me", 9));
        uint32_t walletVersion = 0, containerVersion = 0;
        // Each minimum is found separately and can come from a different device: 12 is from id 1,
        // and 1 is from id 2.
        ASSERT_EQ(0, container->getMinDeviceVersions(walletVersion, containerVersion));
        EXPECT_EQ(12u, walletVersion);
        EXPECT_EQ(1u, containerVersion);
        ASSERT_EQ(0, container->packWallet(fileAt(f.wallet)));
        const std::vector<uint64_t> expected =
            version == 13 ? std::vector<uint64_t>{3, 9} : std::vector<uint64_t>{1, 2, 3, 9};
        EXPECT_EQ(expected, deviceIds(f.container)) << version;
        const std::vector<std::string> tags = sectionTags(bytesOf(f.container));
        EXPECT_EQ(1, std::count(tags.begin(), tags.end(), "NAME")) << version; // only the own entry has one
    }
}

TEST(CloudWalletContainer, TheOwnEntryMovesToTheEndAtEveryWrite)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    cpplib::TCRefPtr<CloudWalletContainer> first = containerAt(f.container);
    ASSERT_EQ(0, first->setDevice(L"First", 5));
    ASSERT_EQ(0, first->packWallet(fileAt(f.wallet)));
    cpplib::TCRefPtr<CloudWalletContainer> second = containerAt(f.container);
    ASSERT_EQ(0, second->setDevice(L"Second", 6));
    ASSERT_EQ(0, second->packWallet(fileAt(f.wallet)));
    EXPECT_EQ((std::vector<uint64_t>{5, 6}), deviceIds(f.container));
    // Id 5 is already listed first. Writing as that device again must move its entry and not add a
    // second one, which turns 5, 6 into 6, 5.
    cpplib::TCRefPtr<CloudWalletContainer> third = containerAt(f.container);
    ASSERT_EQ(0, third->setDevice(L"First", 5));
    ASSERT_EQ(0, third->packWallet(fileAt(f.wallet)));
    EXPECT_EQ((std::vector<uint64_t>{6, 5}), deviceIds(f.container));
}

TEST(CloudWalletContainer, AStoreThatFailsAtAnyWriteLeavesTheOldFile)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const Bytes before = bytesOf(f.container);
    const std::vector<std::string> names = f.scratch.names();
    CloudWalletContainer::setStoreStreamWrapperForTesting(&FailingStream::wrap);
    int failures = 0;
    // No upper bound is needed: once n is larger than the number of writes in a store, none fails,
    // packWallet() returns 0 and the loop ends.
    for (int n = 1;; ++n) {
        FailingStream::failAt = n;
        // The count is shared by all streams, so it has to start again for each attempt; otherwise
        // n would not mean the nth write of this store.
        FailingStream::writes = 0;
        cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
        const int32_t rc = container->packWallet(fileAt(f.wallet));
        if (rc == 0)
            break; // every write of the store has failed once
        ++failures;
        EXPECT_EQ(-ENOSPC, rc) << n;
        EXPECT_EQ(before, bytesOf(f.container)) << n;
        EXPECT_EQ(names, f.scratch.names()) << n;
    }
    // The wrapper would stay in place for later tests. The loop uses EXPECT and not ASSERT, so a
    // failed check does not skip this line.
    CloudWalletContainer::setStoreStreamWrapperForTesting(nullptr);
    // If the store did not go through the wrapper, the first round would succeed and the loop
    // would end with no failure at all. The lower limit catches that.
    EXPECT_GT(failures, 20);
}

TEST(CloudWalletContainer, AStoreWhoseDeflateFailsLeavesTheOldFile)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const Bytes before = bytesOf(f.container);
    const std::vector<std::string> names = f.scratch.names();
    {
        // The limit belongs to this block, so that it covers the one store that has to fail and
        // nothing after it.
        const ZlibAllocationLimit noMemory(0);
        EXPECT_EQ(kDeflateFailed, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    }
    EXPECT_EQ(before, bytesOf(f.container));
    EXPECT_EQ(names, f.scratch.names());
}

TEST(CloudWalletContainer, ADeviceIdIsEightRandomBytesLittleEndianAndNeedsThem)
{
    Folder f;
    cpplib::TCRefPtr<CloudWalletContainer> container = containerAt(f.container);
    // The first random byte becomes the lowest byte of the id, so 1 to 8 read as
    // 0x0807060504030201.
    scriptRandomBytes({1, 2, 3, 4, 5, 6, 7, 8});
    uint64_t id = 0;
    EXPECT_EQ(0, container->createDevice(L"This computer", id));
    EXPECT_EQ(0x0807060504030201u, id);

    failRandomBytes();
    // A start value other than 0 shows that a failed createDevice() leaves the caller's id
    // untouched.
    uint64_t unchanged = 42;
    EXPECT_EQ(kNoRandomBytes, container->createDevice(L"Another name", unchanged));
    useSystemRandomBytes();
    EXPECT_EQ(42u, unchanged);
    // The own entry is still the first device's.
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, container->packWallet(fileAt(f.wallet)));
    cpplib::TCRefPtr<CloudWalletContainer> reader = containerAt(f.container);
    ASSERT_EQ(0, reader->load());
    ASSERT_EQ(1u, reader->getDevices().size());
    EXPECT_EQ(id, reader->getDevices()[0]->getId());
    EXPECT_EQ(L"This computer", reader->getDevices()[0]->getName());
}

namespace {

// A child process that stores the wallet into the container again and again until it is killed.
class StoringChild {
public:
    // The child never returns from this constructor: it stores in an endless loop and runs none of
    // the test's code. The parent keeps the pid; if fork() fails, the pid is -1 and started() is
    // false.
    StoringChild(const std::wstring& container, const std::wstring& wallet)
    {
        m_pid = fork();
        if (m_pid == 0) {
            for (;;)
                containerAt(container)->packWallet(fileAt(wallet));
        }
    }
    // A failed ASSERT leaves the test early, and the child must not go on storing into a folder
    // that is about to be removed.
    ~StoringChild() { kill(); }
    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    void kill()
    {
        // The test calls kill() and the destructor calls it again, so the second call must do
        // nothing. Passing -1 on would also be harmful: the system call takes it as every process
        // it may signal.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        // Waiting collects the child and makes sure it has ended, so the files no longer change
        // once kill() returns.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// Takes names that begin with "WLT" and end in ".tmp". "WLT12.tmp" matches, while the wallets and
// containers of these tests, such as "bigger.wlt", do not.
bool isTemporaryName(const std::string& name)
{
    return name.rfind("WLT", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
}

// Whether the process holds a temporary file of the folder open: an anonymous one (the system
// shows it as "#<number> (deleted)") or a named one.
bool holdsTemporaryIn(pid_t pid, const std::filesystem::path& folder)
{
    // The other process opens and closes files during this walk. A link that can no longer be read
    // sets the error and is passed over, and a folder that cannot be opened gives an empty walk
    // and so false.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        const std::string name = target.filename().string();
        if (!error && target.parent_path() == folder &&
            ((name.rfind('#', 0) == 0 && name.find(" (deleted)") != std::string::npos) || isTemporaryName(name)))
            return true;
    }
    return false;
}

} // namespace

TEST(CloudWalletContainer, AStoreKilledMidwayLeavesTheOldOrTheNewContainer)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    // Four pictures of 512 KB make each store of this wallet long enough to be hit midway. Its
    // password differs from the first wallet's, so the key that unlocks the container later tells
    // which of the two it holds.
    const std::wstring bigger = f.scratch.file("bigger.wlt");
    {
        synctesting::TestWallet wallet(bigger, 13, L"other");
        const uint64_t category = wallet.addCategory(L"Pictures");
        for (uint8_t n = 0; n < 4; ++n) {
            const std::vector<uint8_t> picture = synctesting::sampleBytes(512 * 1024, n);
            ASSERT_NE(0u, wallet.addCard(L"Picture", category, nullptr, [&](DBWallet::DDCardRec& card) {
                return card.EmbedFileData(wallet.wallet, 0, picture.data(), uint32_t(picture.size()), L"p.jpg", true);
            }));
        }
    }
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const std::vector<std::string> names = f.scratch.names();
    const std::vector<Bytes> contents = {bytesOf(f.wallet), bytesOf(bigger)};
    const std::vector<ByteBuffer> keys = {passwordBytesOf(f.wallet), passwordBytesOf(bigger)};

    // The delays spread the kill over different moments of a store, from just after the temporary
    // appears to 20 ms later, by which time the child may have finished one or more stores.
    for (const auto delay : {std::chrono::microseconds(0), std::chrono::microseconds(500),
                             std::chrono::microseconds(3000), std::chrono::microseconds(20000)}) {
        StoringChild child(f.container, bigger);
        ASSERT_TRUE(child.started());
        // Killed once a store of the child has made its temporary file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool storing = false;
        while (!storing && std::chrono::steady_clock::now() < deadline) {
            storing = holdsTemporaryIn(child.pid(), f.scratch.path());
            if (!storing)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(storing);
        std::this_thread::sleep_for(delay);
        child.kill();

        cpplib::TCRefPtr<CloudWalletContainer> reader = containerAt(f.container);
        ASSERT_EQ(0, reader->load()) << delay.count();
        // Either wallet is a correct result, but it has to be one of them in full. Nothing puts
        // the small wallet back, so once a child has finished a store, the later rounds find the
        // bigger one.
        const bool old = reader->unlock(keys[0].data(), keys[0].size()) == 0;
        ASSERT_TRUE(old || reader->unlock(keys[1].data(), keys[1].size()) == 0) << delay.count();
        const std::wstring target = f.scratch.file("extracted.wlt");
        ASSERT_EQ(0, reader->extractWallet(fileAt(target))) << delay.count();
        EXPECT_EQ(contents[old ? 0 : 1], bytesOf(target)) << delay.count();
        // Removed so that the list of names at the end of the round can be compared with the one
        // taken before.
        std::filesystem::remove(std::filesystem::path(target));
        // The temporary has no name while it is written. Only a kill in the instant between naming
        // it and renaming it over the container can leave it, and then it is the whole new container.
        for (const std::string& name : f.scratch.names()) {
            if (!isTemporaryName(name))
                continue;
            const std::wstring left = f.scratch.file(name.c_str());
            cpplib::TCRefPtr<CloudWalletContainer> complete = containerAt(left);
            ASSERT_EQ(0, complete->load()) << name;
            ASSERT_EQ(0, complete->unlock(keys[1].data(), keys[1].size())) << name;
            ASSERT_EQ(0, complete->extractWallet(fileAt(target))) << name;
            EXPECT_EQ(contents[1], bytesOf(target)) << name;
            std::filesystem::remove(std::filesystem::path(target));
            std::filesystem::remove(std::filesystem::path(left));
        }
        EXPECT_EQ(names, f.scratch.names()) << delay.count();
    }
}

namespace {

// Ends the process in the instant between the store's temporary taking a name and its rename.
void killBeforeTheRename(platformlibposix::TemporaryStep step)
{
    // Set in the process that runs the store. The kill waits for a Placing step that follows a
    // Named one, since only then is there a name on disk that can be left behind.
    static bool named = false;
    if (step == platformlibposix::TemporaryStep::Named)
        named = true;
    else if (step == platformlibposix::TemporaryStep::Placing && named)
        raise(SIGKILL);
}

} // namespace

TEST(CloudWalletContainer, ATemporaryAKilledStoreLeftIsGoneOnceTheNextStoreRan)
{
    Folder f;
    makeWallet(f.wallet, 13, L"secret");
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    const std::vector<std::string> names = f.scratch.names();
    const Bytes before = bytesOf(f.container);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Registered after the fork, so only the child's store is watched and the parent can store
        // normally further down.
        platformlibposix::observeTemporarySteps(killBeforeTheRename);
        containerAt(f.container)->packWallet(fileAt(f.wallet));
        // Reached only if the kill did not happen, which the check of the exit status then
        // reports. _exit() also skips the exit handlers and destructors, so the child does not
        // remove the folder that the parent still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The rename never took place, so the container must still have its old bytes, with the
    // complete temporary lying next to it.
    EXPECT_EQ(bytesOf(f.container), before);
    const std::vector<std::string> left = f.scratch.names();
    ASSERT_EQ(std::count_if(left.begin(), left.end(), isTemporaryName), 1) << "killed in the instant it had a name";

    // A normal store has to clear away the leftover as well as its own temporary: the names must
    // be back to those from before the kill.
    ASSERT_EQ(0, containerAt(f.container)->packWallet(fileAt(f.wallet)));
    EXPECT_EQ(f.scratch.names(), names);
}
