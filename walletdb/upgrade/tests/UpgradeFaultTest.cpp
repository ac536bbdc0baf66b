// An upgrade whose file system fails at any one step (opening a file, a write, a flush, a size
// change, freeing a name, deleting, the final rename) leaves the old wallet byte for byte as it
// was, still opening with its password, and no temporary file beside it.
#include "base/testing/ScratchFolder.h"
#include "walletdb/tests/WalletTestSupport.h"
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"

#include "base/posix/PosixFileSystem.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

using namespace DBWallet;
using namespace upgradetest;

namespace {

// Runs a wallet upgrade again and again on a real folder, each time with a different file
// operation made to fail, until a run finishes without reaching its chosen step. One FaultCounter
// per run is shared by reference between the file system and the streams it hands out, so opens,
// writes, size changes, flushes, moves and deletes are numbered in one sequence. The test restores
// the old wallet before each run, then judges the file by the upgrade's result code and by whether
// the fault was reached.
const wchar_t* const kFaultPassword = L"fault lines";

// Counts the steps that change files and fails the one chosen, once, with EIO.
class FaultCounter {
public:
    explicit FaultCounter(int failAt) : m_failAt(failAt) {}
    // The count goes up before the comparison, so steps are numbered from 1, and it keeps rising
    // after the hit, so just one call gets true. With failAt 3, calls 1 and 2 return false, call 3
    // returns true and call 4 is false again. Ask once per operation, since asking is what counts
    // it.
    bool fails()
    {
        ++m_steps;
        if (m_steps != m_failAt)
            return false;
        m_hit = true;
        return true;
    }
    bool hit() const { return m_hit; }

private:
    int m_failAt;
    int m_steps = 0;
    bool m_hit = false;
};

// Asks the counter first in write, setSize and flush; a step made to fail returns false by short
// circuit, so the real stream is not touched. Reading, seeking, locking, setTimes and close go
// straight through and take no number.
class FaultyStream : public cpplib::FileStream {
public:
    FaultyStream(cpplib::TCRefPtr<cpplib::FileStream> stream, FaultCounter& faults)
        : m_stream(std::move(stream)), m_faults(faults)
    {}
    bool read(void* buffer, size_t length, size_t& done) override { return m_stream->read(buffer, length, done); }
    bool write(const void* buffer, size_t length, size_t& done) override
    {
        // Set before the check, so a write made to fail reports zero bytes rather than whatever
        // the caller's variable held.
        done = 0;
        return !m_faults.fails() && m_stream->write(buffer, length, done);
    }
    int64_t seek(int64_t offset) override { return m_stream->seek(offset); }
    bool isAtEnd() override { return m_stream->isAtEnd(); }
    int64_t getSize() override { return m_stream->getSize(); }
    bool setSize(int64_t length) override { return !m_faults.fails() && m_stream->setSize(length); }
    bool getModificationTime(uint64_t& time) override { return m_stream->getModificationTime(time); }
    bool getStatusChangeTime(uint64_t& time) override { return m_stream->getStatusChangeTime(time); }
    bool getAccessTime(uint64_t& time) override { return m_stream->getAccessTime(time); }
    bool setTimes(const uint64_t& time) override { return m_stream->setTimes(time); }
    bool lock() override { return m_stream->lock(); }
    bool lockShared() override { return m_stream->lockShared(); }
    bool unlock() override { return m_stream->unlock(); }
    bool flush() override { return !m_faults.fails() && m_stream->flush(); }
    void close() override { m_stream->close(); }
    // The hit is kept in the shared counter, so after the fault each stream of the run answers
    // EIO, not just the one that failed.
    int getLastError() override { return m_faults.hit() ? EIO : m_stream->getLastError(); }

private:
    cpplib::TCRefPtr<cpplib::FileStream> m_stream;
    FaultCounter& m_faults;
};

// Wraps each stream it opens, so later writes through it draw from the same numbering as the
// operations counted here. An operation made to fail returns before the base class is called, so
// it changes nothing on disk.
class UpgradeFaultyFileSystem : public platformlibposix::PosixFileSystem {
public:
    explicit UpgradeFaultyFileSystem(FaultCounter& faults) : m_faults(faults) {}

    cpplib::TCRefPtr<cpplib::FileStream> openStream(const wchar_t* path, cpplib::OpenAccess access,
                                                    cpplib::OpenShare share, cpplib::OpenDisposition disposition,
                                                    cpplib::OpenOptions option1, cpplib::OpenOptions option2) override
    {
        if (fail())
            return nullptr;
        return wrap(PosixFileSystem::openStream(path, access, share, disposition, option1, option2));
    }
    cpplib::TCRefPtr<cpplib::FileStream> openStreamForFile(const cpplib::TCRefPtr<cpplib::File>& file,
                                                           cpplib::OpenAccess access, cpplib::OpenShare share,
                                                           cpplib::OpenDisposition disposition,
                                                           cpplib::OpenOptions option1,
                                                           cpplib::OpenOptions option2) override
    {
        if (fail())
            return nullptr;
        return wrap(PosixFileSystem::openStreamForFile(file, access, share, disposition, option1, option2));
    }
    bool moveFile(const wchar_t* from, const wchar_t* to) override
    {
        return !fail() && PosixFileSystem::moveFile(from, to);
    }
    bool deleteFile(const wchar_t* path) override { return !fail() && PosixFileSystem::deleteFile(path); }
    cpplib::TCRefPtr<cpplib::File> makeTempFile(const cpplib::TCRefPtr<cpplib::Folder>& folder, const wchar_t* prefix,
                                                int counter) override
    {
        return fail() ? nullptr : PosixFileSystem::makeTempFile(folder, prefix, counter);
    }
    bool moveFileObject(const cpplib::TCRefPtr<cpplib::File>& from, const cpplib::TCRefPtr<cpplib::File>& to) override
    {
        return !fail() && PosixFileSystem::moveFileObject(from, to);
    }
    // Unlike the streams, this follows the latest counted operation: fail() overwrites
    // m_failedLast, so EIO lasts only until the next open, move, delete or temporary.
    int getLastError() override { return m_failedLast ? EIO : PosixFileSystem::getLastError(); }

private:
    bool fail()
    {
        m_failedLast = m_faults.fails();
        return m_failedLast;
    }
    // A null from the base class is a real failure to open and must stay null; wrapped, it would
    // look like an open stream and be dereferenced on first use.
    cpplib::TCRefPtr<cpplib::FileStream> wrap(cpplib::TCRefPtr<cpplib::FileStream> stream)
    {
        if (!stream)
            return nullptr;
        return cpplib::TCRefPtr<cpplib::FileStream>(new FaultyStream(std::move(stream), m_faults));
    }

    FaultCounter& m_faults;
    bool m_failedLast = false;
};

class UpgradeFaultyPlatform : public platformlibposix::PosixPlatform {
public:
    explicit UpgradeFaultyPlatform(int failAt) : m_faults(failAt), m_files(new UpgradeFaultyFileSystem(m_faults)) {}
    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return m_files; }
    bool faultHit() const { return m_faults.hit(); }

private:
    // Declared before m_files, whose file system is built with a reference to it, and so destroyed
    // after it. Streams hold the same reference, so the platform must outlive whatever still uses
    // them.
    FaultCounter m_faults;
    cpplib::TCRefPtr<cpplib::FileSystem> m_files;
};

// Truncates, so no tail of a longer file is left behind. The stream closes on return, so the bytes
// are written before the upgrader opens the path.
void writeFaultFile(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(UpgradeFault, AFailureAtAnyStepLeavesTheOldWalletAsItWas)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("old.wlt");
    uint64_t category = 0;
    std::vector<uint8_t> picture(9000);
    // Mixing in the higher bits keeps the 256-byte stretches unlike each other: byte 0 is 0, while
    // byte 256 is 256 ^ 2 cut to 2. A plain counter would repeat and could hide pieces put back in
    // the wrong order.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i ^ (i >> 7));
    writeOlderCopy(folder.file("scratch.wlt"), path, 11, kFaultPassword, [&](Wallet& wallet) {
        category = wallettest::addCategory(wallet, L"Everything");
        for (const wchar_t* name : {L"One", L"Two", L"Three"})
            ASSERT_EQ(addCard(wallet, category, name, 4,
                              [&](DDCardRec& card) { return card.SetCharField(DDCardRec::NOTES, name); }),
                      RESULT_OK);
        ASSERT_EQ(addCard(wallet, category, L"Picture", 20,
                          [&](DDCardRec& card) {
                              return card.EmbedFileData(wallet, DDCardRec::SLOT_PICTURE, picture.data(),
                                                        uint32_t(picture.size()), L"p.png", true);
                          }),
                  RESULT_OK);
    });
    const std::vector<uint8_t> original = bytesOf(path);
    // Used for runs that succeed despite a fault and for the last, clean run. An ASSERT inside
    // leaves just the lambda, so the caller carries on after it.
    const auto expectUpgraded = [&] {
        Wallet upgraded(13);
        ASSERT_EQ(upgradetest::openWalletFile(upgraded, path), RESULT_OK);
        ASSERT_EQ(upgraded.providePassword(kFaultPassword), RESULT_OK);
        DDCardRec card;
        for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
            readCard(upgraded, category, name, card);
            EXPECT_EQ(recordText(card, DDCardRec::NOTES), name);
        }
        readCard(upgraded, category, L"Picture", card);
        EXPECT_EQ(embeddedFile(upgraded, card, DDCardRec::SLOT_PICTURE), picture);
    };

    int failAt = 1;
    // An upgrade of N steps gives N runs with a fault and one without, at failAt N + 1, where the
    // loop breaks. No step count is written down, so the loop adapts when the upgrader changes.
    for (;; ++failAt) {
        // An earlier run may have left an upgraded file, so each run starts again from the version
        // 11 bytes.
        writeFaultFile(path, original);
        UpgradeFaultyPlatform platform(failAt);
        uint32_t code = RESULT_OK;
        {
            // The inner block destroys the upgrader before the fault is checked and the folder
            // listed, so work done in its destructor is covered too.
            WalletUpgrader upgrader(&platform, 13);
            code = upgrader.open(path.c_str(), nullptr);
            if (code == RESULT_OK)
                code = upgrader.providePassword(kFaultPassword);
            WalletUpgrader::CardNameList failed;
            if (code == RESULT_OK)
                code = upgrader.upgrade(&failed);
            // A success that lists failed cards would mean lost data, so RESULT_OK alone is not
            // enough.
            if (code == RESULT_OK) {
                EXPECT_TRUE(failed.empty()) << "failing step " << failAt;
            }
        }
        // No step was made to fail, so this was an undisturbed upgrade and has no excuse for
        // another code.
        if (!platform.faultHit()) {
            ASSERT_EQ(code, RESULT_OK);
            break;
        }
        SCOPED_TRACE("failing step " + std::to_string(failAt));
        EXPECT_EQ(folder.names(), std::vector<std::string>{"old.wlt"});
        // Leftovers are removed once reported, so one bad step does not show up again in the runs
        // after it.
        for (const std::string& name : folder.names())
            if (name != "old.wlt")
                std::filesystem::remove(folder.path() / name);
        if (code == RESULT_OK) {
            // A step that failed and was not needed: the upgrade must then be whole.
            expectUpgraded();
            continue;
        }
        ASSERT_EQ(bytesOf(path), original);
        Wallet old(13);
        // The file is still at version 11 while this wallet is built with 13, so the minimum is
        // lowered before opening.
        old.setMinimumVersion(0);
        ASSERT_EQ(upgradetest::openWalletFile(old, path), RESULT_OK);
        EXPECT_EQ(old.getDatabaseVersion(), 11u);
        ASSERT_EQ(old.providePassword(kFaultPassword), RESULT_OK);
        DDCardRec card;
        readCard(old, category, L"Two", card);
        EXPECT_EQ(recordText(card, DDCardRec::NOTES), L"Two");
    }
    // Every step of the upgrade was made to fail once; the run without a fault upgraded the file.
    EXPECT_GT(failAt, 20);
    // The file on disk is the one left by the clean run. The bound above demands at least 20
    // failed steps, so a file system that bypassed the counter, ending the loop at failAt 1, would
    // be noticed.
    expectUpgraded();
}
