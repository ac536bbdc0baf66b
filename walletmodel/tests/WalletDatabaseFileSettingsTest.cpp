/*
 * Sets wallet-wide options through the facade and checks them through the getters and through the
 * words and bytes the settings record holds on disk. Every test starts from a new wallet file in
 * its own folder, with a delegate that collects error reports. The disk checks close the wallet,
 * read the file and open it again, so a getter called after one answers from a fresh open.
 */
#include "WalletFileTestSupport.h"

#include "walletdb/SettingsRecord.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using DBWallet::SettingsRecord;

namespace {

class WalletSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = folder.file("settings.wlt");
        ASSERT_TRUE(wallet.open(path, QString()));
        wallet.setErrorDelegate(&delegate);
    }
    // Closing first makes the file, not an open facade, the source of the word. The wallet is
    // reopened because the callers go on using it, and that check is an EXPECT since gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    uint16_t storedWord(uint32_t offset)
    {
        wallet.close();
        const uint16_t word = StoredSettings(path).get16(offset);
        EXPECT_TRUE(wallet.open(path, QString()));
        return word;
    }

    WalletFolder folder;
    QString path;
    WalletDatabaseFile wallet;
    RecordingErrorDelegate delegate;
};

} // namespace

TEST_F(WalletSettings, CardDisplayOptionsArePackedIntoOneWord)
{
    // Options 0 to 4 take two bits each, shifted by twice the index: option 4 with value 2 gives 2
    // << 8 = 0x0200. Option 5 follows this for 2 (2 << 10 = 0x0800), but its 3 becomes bit 12,
    // 0x1000. The last row shows that excess bits are dropped: 7 & 3 = 3.
    const struct {
        uint32_t index;
        uint32_t value;
        uint16_t word;
    } cases[] = {{0, 3, 0x0003}, {1, 2, 0x0008}, {2, 1, 0x0010}, {3, 3, 0x00C0},
                 {4, 2, 0x0200}, {5, 2, 0x0800}, {5, 3, 0x1000}, {0, 7, 0x0003}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.index << " = " << c.value);
        // All cases share one wallet, so the word is cleared before each. After the row {5, 3},
        // setting option 5 to 0 has to clear bit 12 too.
        for (uint32_t i = 0; i <= 5; ++i)
            EXPECT_EQ(wallet.setGlobalStateSettingFor(i, 0), 0u);
        EXPECT_EQ(wallet.setGlobalStateSettingFor(c.index, c.value), 0u);
        EXPECT_EQ(storedWord(SettingsRecord::CARD_DISPLAY_OPTIONS), c.word);
        EXPECT_EQ(wallet.globalStateSettingFor(c.index), c.value & 3);
    }
    EXPECT_TRUE(delegate.reports.empty());
}

TEST_F(WalletSettings, HiddenFieldsKeepsItsThirdValueApart)
{
    // Setting 2 stores 0x0800 and setting 3 then adds bit 12, giving 0x1800. Setting 1 has to
    // clear that bit as well as replace bits 10-11, leaving 0x0400.
    wallet.setGlobalCardOptionHiddenFieldsShow(2);
    wallet.setGlobalCardOptionHiddenFieldsShow(3);
    EXPECT_EQ(wallet.globalCardOptionHiddenFieldsShow(), 3u);
    EXPECT_EQ(storedWord(SettingsRecord::CARD_DISPLAY_OPTIONS) & 0x3C00, 0x1800) << "value 3 keeps bits 10-11";
    wallet.setGlobalCardOptionHiddenFieldsShow(1);
    EXPECT_EQ(wallet.globalCardOptionHiddenFieldsShow(), 1u);
    EXPECT_EQ(storedWord(SettingsRecord::CARD_DISPLAY_OPTIONS) & 0x3C00, 0x0400);
}

TEST_F(WalletSettings, EachOptionLeavesTheOthersAlone)
{
    const std::vector<std::pair<std::function<void(uint32_t)>, std::function<uint32_t()>>> options = {
        {[&](uint32_t v) { wallet.setGlobalCardOptionViewType(v); }, [&] { return wallet.globalCardOptionViewType(); }},
        {[&](uint32_t v) { wallet.setGlobalCardOptionBorderShow(v); },
         [&] { return wallet.globalCardOptionBorderShow(); }},
        {[&](uint32_t v) { wallet.setGlobalCardOptionIconShow(v); }, [&] { return wallet.globalCardOptionIconShow(); }},
        {[&](uint32_t v) { wallet.setGlobalCardOptionGradientShow(v); },
         [&] { return wallet.globalCardOptionGradientShow(); }},
        {[&](uint32_t v) { wallet.setGlobalCardOptionCornerShape(v); },
         [&] { return wallet.globalCardOptionCornerShape(); }},
        {[&](uint32_t v) { wallet.setGlobalCardOptionHiddenFieldsShow(v); },
         [&] { return wallet.globalCardOptionHiddenFieldsShow(); }},
    };
    // The values run 1, 2, 3, 1, 2, 3. All are written before any is read, so a setter that spills
    // into another option's bits shows up in the second loop.
    for (size_t i = 0; i < options.size(); ++i)
        options[i].first(uint32_t(i % 3) + 1);
    for (size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(options[i].second(), uint32_t(i % 3) + 1) << i;
    EXPECT_EQ(wallet.globalStateSettingFor(6), 0u);
    const uint16_t before = storedWord(SettingsRecord::CARD_DISPLAY_OPTIONS);
    EXPECT_EQ(wallet.setGlobalStateSettingFor(6, 3), 0u) << "an index above 5 writes the word unchanged";
    EXPECT_EQ(storedWord(SettingsRecord::CARD_DISPLAY_OPTIONS), before);
}

TEST_F(WalletSettings, ObserversOfAnOptionAreToldAfterEveryCall)
{
    int told = 0;
    auto token = wallet.addObserver("globalCardOptionIconShow",
                                    [&](KeyValueObservable&, const std::string&, const KeyValueChange& change) {
                                        // Calls made ahead of a change are skipped. Both icon
                                        // calls count although the second sets the same value, and
                                        // the border call does not.
                                        if (!change.isPrior)
                                            ++told;
                                    });
    wallet.setGlobalCardOptionIconShow(2);
    wallet.setGlobalCardOptionIconShow(2);
    wallet.setGlobalCardOptionBorderShow(1);
    EXPECT_EQ(told, 2);
}

TEST_F(WalletSettings, BackgroundColourAndTexture)
{
    EXPECT_EQ(wallet.backgroundColorScalar(), 0xFFFFFFFFu) << "never set";
    wallet.setBackgroundColorScalar(0x00336699);
    EXPECT_EQ(wallet.backgroundColorScalar(), 0x00336699u);
    EXPECT_EQ(storedWord(SettingsRecord::FLAGS) & 0x0020, 0x0020);

    EXPECT_FALSE(wallet.backgroundTexture());
    wallet.setBackgroundTexture(true);
    EXPECT_TRUE(wallet.backgroundTexture());
    EXPECT_EQ(storedWord(SettingsRecord::FLAGS) & 0x0010, 0x0010) << "set means the texture is on";
    wallet.setBackgroundTexture(false);
    EXPECT_FALSE(wallet.backgroundTexture());

    wallet.close();
    EXPECT_EQ(wallet.backgroundColorScalar(), 0xFFFFFFFFu);
    EXPECT_FALSE(wallet.backgroundTexture());
    EXPECT_TRUE(delegate.reports.empty()) << "no wallet is not an error";
}

TEST_F(WalletSettings, RemindersAreStoredOnlyWhenTheyChange)
{
    EXPECT_TRUE(wallet.warnOnNoPassword());
    wallet.setWarnOnNoPassword(false);
    EXPECT_FALSE(wallet.warnOnNoPassword());
    wallet.close();
    // The byte holds the opposite of the getter: 1 here means no warning.
    EXPECT_EQ(StoredSettings(path).byte(SettingsRecord::NO_PASSWORD_REMINDER_OFF), 1);
    ASSERT_TRUE(wallet.open(path, QString()));

    EXPECT_FALSE(wallet.dontNotifyIfNoResetKey());
    wallet.setDontNotifyIfNoResetKey(true);
    EXPECT_TRUE(wallet.dontNotifyIfNoResetKey());
    wallet.close();
    // The count is taken with the wallet closed and compared after another open, a repeated set
    // and a close, so none of these three may commit.
    const uint32_t commits = StoredSettings(path).commitCount;
    ASSERT_TRUE(wallet.open(path, QString()));
    wallet.setDontNotifyIfNoResetKey(true);
    wallet.close();
    EXPECT_EQ(StoredSettings(path).commitCount, commits) << "the same value writes nothing";
}
