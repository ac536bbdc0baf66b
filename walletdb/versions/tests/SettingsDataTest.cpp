/*
 * Checks the settings record byte by byte, both through SettingsRecord and through the
 * SettingsData classes of different versions. The tests write a 256-byte application area by hand,
 * open it as a block file, and read fields or change them inside a transaction. After a change the
 * whole area is compared, so a write to a neighbouring field or beyond the record shows up. The
 * last test replaces the file with one whose reads fail, to show that setters then write nothing.
 */
#include "base/testing/WalletImage.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/SettingsData1.h"
#include "walletdb/versions/SettingsData12.h"
#include "walletdb/versions/SettingsData7.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace DBWallet;

namespace {

// A stored settings record of `size` bytes: length and version words, then a pattern, then
// bytes of the application area that lie beyond the record.
std::vector<uint8_t> storedRecord(uint16_t size, uint16_t version)
{
    // The filler beyond the record is not zero, so reading too far or clearing the rest of the
    // area is noticed.
    std::vector<uint8_t> area(256, 0xEE);
    // Neighbouring bytes differ, so a shifted read shows. The value wraps at 256: byte 36 is 253
    // and byte 37 is 4.
    for (uint16_t i = 0; i < size; ++i)
        area[i] = uint8_t(i * 7 + 1);
    // Length and version overwrite the pattern, low byte first: 172 gives 0xAC, 0x00.
    area[0] = uint8_t(size);
    area[1] = uint8_t(size >> 8);
    area[2] = uint8_t(version);
    area[3] = 0;
    return area;
}

// A hand-built file whose application area holds the given bytes, opened for writing.
struct OpenWallet {
    explicit OpenWallet(const std::vector<uint8_t>& appArea, const char* name = "settings") : scratch(name)
    {
        WalletImage image;
        image.setAppData(appArea);
        image.writeTo(scratch.path());
        bool created = true;
        result = file.open(scratch.widePath().c_str(), created, 0, 0);
    }
    // Runs the change only if the transaction could begin. endTransaction gets the change's code
    // and its own result is returned, so a refused change reaches the test as its error.
    uint32_t commit(const std::function<uint32_t()>& change)
    {
        if (uint32_t r = file.beginTransaction(true))
            return r;
        return file.endTransaction(change());
    }
    // Returns all 256 bytes, not just the record, so that the bytes behind it can be compared too.
    std::vector<uint8_t> appArea()
    {
        std::vector<uint8_t> area(256);
        EXPECT_EQ(file.getAppData(area.data(), 256), RESULT_OK);
        return area;
    }

    // Declared before the file because members are destroyed in reverse order: the block file goes
    // first, then the scratch file it was opened on.
    ScratchFile scratch;
    DBAccess file;
    // A constructor cannot return the code of open(), so it is kept here for the test to check.
    uint32_t result = 0;
};

// Every byte not named is zero, the length and version words included, so the getters tested on it
// cannot depend on a stored version.
std::vector<uint8_t> recordWith(std::initializer_list<std::pair<uint32_t, uint8_t>> bytes)
{
    std::vector<uint8_t> area(256, 0);
    for (auto [offset, value] : bytes)
        area[offset] = value;
    return area;
}

// A block file whose application area cannot be read.
class UnreadableAppData : public DBAccess {
public:
    uint32_t getAppData(void* buffer, uint32_t size) const override
    {
        std::memset(buffer, 0x5A, size); // whatever a failed read leaves behind
        return DBA_FILE_READ;
    }
    uint32_t setAppData(const void*, uint32_t) override
    {
        // Counts and reports success, so a setter that writes after a failed read is caught by the
        // count even if it returns a plausible code.
        ++writes;
        return RESULT_OK;
    }
    int writes = 0;
};

} // namespace

TEST(SettingsRecord, EveryVersionSizeReadsZeroFilledAndWritesOnlyItsOwnBytes)
{
    // The size changes at versions 3, 5, 7 and 13, and each size is tested with the first version
    // that has it.
    const struct {
        uint16_t version, size;
    } versions[] = {{1, 84}, {2, 84}, {3, 96}, {4, 96}, {5, 164}, {6, 164}, {7, 168}, {12, 168}, {13, 172}};
    for (const auto& v : versions) {
        ASSERT_EQ(SettingsRecord::sizeForVersion(v.version), v.size);
        const std::vector<uint8_t> stored = storedRecord(v.size, v.version);
        OpenWallet wallet(stored);
        ASSERT_EQ(wallet.result, 0u);

        SettingsRecord record;
        ASSERT_EQ(record.read(wallet.file, v.size), 0u);
        EXPECT_EQ(record.get16(SettingsRecord::LENGTH), v.size);
        EXPECT_EQ(record.get16(SettingsRecord::VERSION), v.version);
        // The first four bytes were checked as words above. Beyond the version's size the record
        // must hold 0, not the 0xEE stored there.
        for (uint32_t i = 4; i < SettingsRecord::SIZE; ++i)
            ASSERT_EQ(record.bytes[i], i < v.size ? stored[i] : 0) << "version " << v.version << " byte " << i;

        record.set32(SettingsRecord::LOCK_TIME, 0x01020304);
        ASSERT_EQ(wallet.commit([&] { return record.write(wallet.file, v.size); }), 0u);
        // Closed and reopened, so the comparison is with what reached the file and not with what
        // the open object remembers.
        wallet.file.close();
        bool created = false;
        ASSERT_EQ(wallet.file.open(wallet.scratch.widePath().c_str(), created, 0, 0), 0u);
        std::vector<uint8_t> expected = stored;
        // The lock time is at bytes 8 to 11, low byte first. Everything else, the 0xEE bytes
        // behind the record included, must be as before.
        expected[8] = 0x04, expected[9] = 0x03, expected[10] = 0x02, expected[11] = 0x01;
        EXPECT_EQ(wallet.appArea(), expected) << "version " << v.version;
    }
    // A size of 0 is the answer for versions outside 1 to 13.
    EXPECT_EQ(SettingsRecord::sizeForVersion(0), 0u);
    EXPECT_EQ(SettingsRecord::sizeForVersion(14), 0u);
}

TEST(SettingsData, GettersReadTheirFieldsFromAHandBuiltRecord)
{
    // Numbers are stored low byte first: 0x58, 0x02 at 76 is 0x0258 = 600, and 0x2C, 0x01 at 16 is
    // 300. Byte 12 combines two flags, 4 for locking after failures and 8 for closing on timeout.
    // A 1 at 164 turns the reminder off.
    OpenWallet wallet(recordWith(
        {{12, 0x0C}, {14, 3}, {16, 0x2C}, {17, 0x01}, {76, 0x58}, {77, 0x02}, {164, 1}, {166, 0x96}, {167, 0xC5}}));
    ASSERT_EQ(wallet.result, 0u);
    SettingsData12 settings(wallet.file);
    EXPECT_EQ(settings.getInactivityTimeout(), 600u);
    EXPECT_TRUE(settings.getLockAfterFailures());
    EXPECT_EQ(settings.getRetryCount(), 3);
    EXPECT_EQ(settings.getLockoutDuration(), 300u);
    EXPECT_FALSE(settings.getShowNoPasswordReminder());
    EXPECT_TRUE(settings.getCloseOnTimeout());
    // The getter merges into the caller's value: stored 0xC596 gives 0x0596 in bits 0 to 13, and
    // the caller's 0x4000 stays on top.
    uint16_t options = 0x4000;
    settings.getCardDisplayOptions(&options);
    EXPECT_EQ(options, 0x4596); // the caller's bits 14-15 with the stored bits 0-13
}

TEST(SettingsData, CloseOnTimeoutHasTheOppositeSenseBeforeVersion7)
{
    // Both readers look at the same bit, 0x08 of byte 12. Set, it means "do not close" to the old
    // class and "close" to the newer one.
    for (uint8_t flags : {uint8_t(0x00), uint8_t(0x08)}) {
        OpenWallet wallet(recordWith({{12, flags}}));
        SettingsData1 old(wallet.file);
        SettingsData7 current(wallet.file);
        EXPECT_EQ(old.getCloseOnTimeout(), flags == 0);
        EXPECT_EQ(current.getCloseOnTimeout(), flags != 0);
    }

    OpenWallet wallet(recordWith({}));
    SettingsData1 old(wallet.file);
    // The bit is already clear, so turning the option on must leave 0x00; turning it off sets the
    // bit.
    ASSERT_EQ(wallet.commit([&] { return old.setCloseOnTimeout(true); }), 0u);
    EXPECT_EQ(wallet.appArea()[12], 0x00);
    ASSERT_EQ(wallet.commit([&] { return old.setCloseOnTimeout(false); }), 0u);
    EXPECT_EQ(wallet.appArea()[12], 0x08);
    SettingsData7 current(wallet.file);
    ASSERT_EQ(wallet.commit([&] { return current.setCloseOnTimeout(true); }), 0u);
    EXPECT_EQ(wallet.appArea()[12], 0x08);
}

TEST(SettingsData, EachSetterChangesOnlyItsOwnBytes)
{
    // A patterned record, not an empty one, so that a setter clearing its neighbours is caught.
    // Byte 12 is 0x55: "lock on" leaves it alone, since bit 4 is already set, and "lock off" makes
    // it 0x51.
    const std::vector<uint8_t> start = storedRecord(172, 13);
    struct Case {
        const char* name;
        std::function<uint32_t(SettingsData&)> set;
        // The offsets that may change, with their new values; all other bytes must equal the
        // start.
        std::vector<std::pair<uint32_t, uint8_t>> bytes;
    };
    const Case cases[] = {
        {"inactivity",
         [](SettingsData& s) { return s.setInactivityTimeout(0x0A0B0C0D); },
         {{76, 0x0D}, {77, 0x0C}, {78, 0x0B}, {79, 0x0A}}},
        {"retry", [](SettingsData& s) { return s.setRetryCount(0x0102); }, {{14, 0x02}, {15, 0x01}}},
        {"duration",
         [](SettingsData& s) { return s.setLockoutDuration(0x11223344); },
         {{16, 0x44}, {17, 0x33}, {18, 0x22}, {19, 0x11}}},
        {"lock on", [&](SettingsData& s) { return s.setLockAfterFailures(true); }, {{12, uint8_t(start[12] | 4)}}},
        {"lock off", [&](SettingsData& s) { return s.setLockAfterFailures(false); }, {{12, uint8_t(start[12] & ~4)}}},
        {"reminder off", [](SettingsData& s) { return s.setShowNoPasswordReminder(0); }, {{164, 1}}},
        {"reminder on", [](SettingsData& s) { return s.setShowNoPasswordReminder(1); }, {{164, 0}}},
        {"display",
         [&](SettingsData& s) {
             // All 14 option bits set. Byte 167 starts as 0x92, of which 0x80 is kept, so it
             // becomes 0xBF.
             const uint16_t options = 0x3FFF;
             return s.setCardDisplayOptions(&options);
         },
         // The stored bits 14-15 stay.
         {{166, 0xFF}, {167, uint8_t((start[167] & 0xC0) | 0x3F)}}},
    };
    for (const Case& c : cases) {
        // A fresh file for each case, so no setter builds on the result of another.
        OpenWallet wallet(start);
        SettingsData12 settings(wallet.file);
        ASSERT_EQ(wallet.commit([&] { return c.set(settings); }), 0u) << c.name;
        std::vector<uint8_t> expected = start;
        for (auto [offset, value] : c.bytes)
            expected[offset] = value;
        EXPECT_EQ(wallet.appArea(), expected) << c.name;
    }
}

TEST(SettingsData, OlderVersionsRefuseWhatTheyDoNotStore)
{
    // The area does have non-zero bytes at 164 to 167, so the old class must ignore them and not
    // merely find them empty.
    const std::vector<uint8_t> start = storedRecord(172, 6);
    OpenWallet wallet(start);
    SettingsData1 settings(wallet.file);
    const uint16_t options = 0x1234;
    EXPECT_EQ(wallet.commit([&] { return settings.setCardDisplayOptions(&options); }), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(wallet.commit([&] { return settings.setShowNoPasswordReminder(0); }), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(wallet.appArea(), start);
    uint16_t value = 0xFFFF;
    settings.getCardDisplayOptions(&value);
    // Bits 0 to 13 are cleared as if no option were stored, and the caller's two top bits stay.
    EXPECT_EQ(value, 0xC000);
    // Byte 164 is 0x7D here, yet the reminder counts as on, because this version does not store
    // it.
    EXPECT_TRUE(settings.getShowNoPasswordReminder());
}

TEST(SettingsData, ARecordThatCannotBeReadIsNeverWrittenBack)
{
    // One file shared by both classes, so a single counter covers the writes of either.
    UnreadableAppData file;
    SettingsData12 current(file);
    SettingsData1 old(file);

    // Getters answer what a blank record would.
    EXPECT_EQ(current.getInactivityTimeout(), 0u);
    EXPECT_FALSE(current.getLockAfterFailures());
    EXPECT_EQ(current.getRetryCount(), 0);
    EXPECT_EQ(current.getLockoutDuration(), 0u);
    EXPECT_TRUE(current.getShowNoPasswordReminder());
    EXPECT_FALSE(current.getCloseOnTimeout());
    // A blank record has bit 0x08 clear, which the older class reads as closing on timeout. Same
    // bytes, opposite answer.
    EXPECT_TRUE(old.getCloseOnTimeout());
    uint16_t options = 0xFFFF;
    current.getCardDisplayOptions(&options);
    EXPECT_EQ(options, 0xC000);

    // Setters report the failed read and write nothing.
    const uint16_t display = 1;
    // A setter changes part of a record it has read first. Going on after a failed read would
    // store the 0x5A filler over all the other settings.
    const std::function<uint32_t()> setters[] = {
        [&] { return current.setInactivityTimeout(60); },
        [&] { return current.setLockAfterFailures(true); },
        [&] { return current.setRetryCount(5); },
        [&] { return current.setLockoutDuration(60); },
        [&] { return current.setShowNoPasswordReminder(0); },
        [&] { return current.setCloseOnTimeout(true); },
        [&] { return current.setCardDisplayOptions(&display); },
        [&] { return old.setCloseOnTimeout(false); },
    };
    for (const auto& set : setters)
        EXPECT_EQ(set(), DBA_FILE_READ);
    // Checked once after all setters, so a write by any of them fails the test.
    EXPECT_EQ(file.writes, 0);
}
