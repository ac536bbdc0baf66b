/*
 * Checks the settings and debug flag systems against the INI file they keep, by reading and
 * writing that file through a separate QSettings as well. This proves the key layout on disk and
 * not just that a value comes back. SetUp works out the path and skips the test if the
 * configuration folder is not set. Nothing here clears the store between tests, so each uses names
 * of its own.
 */
#include "base/posix/PosixDebugFlagSystem.h"
#include "base/posix/PosixSettingsSystem.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace platformlibposix;

namespace {

// The store lives under XDG_CONFIG_HOME; tools/test points that at a scratch folder.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // An empty variable counts as unset. Skipping in SetUp also keeps the test body from
        // running, so nothing is written.
        if (!config || !*config)
            GTEST_SKIP() << "XDG_CONFIG_HOME is not set: run through tools/test so the real settings stay untouched";
        m_iniPath = QDir(QString::fromLocal8Bit(config)).filePath(QStringLiteral("Velmo Software/Kestrin.ini"));
    }

    // A second, independent reader of the INI file.
    QVariant storedValue(const QString& key) const { return QSettings(m_iniPath, QSettings::IniFormat).value(key); }
    QStringList storedKeys() const { return QSettings(m_iniPath, QSettings::IniFormat).allKeys(); }
    void store(const QString& key, const QVariant& value) const
    {
        // The temporary QSettings is destroyed at the end of the statement, and its destructor
        // writes the change to the file.
        QSettings(m_iniPath, QSettings::IniFormat).setValue(key, value);
    }

    QString m_iniPath;
};

} // namespace

TEST_F(SettingsStore, SettingsLiveUnderNameUnderscoreSection)
{
    PosixSettingsSystem settings;
    EXPECT_TRUE(settings.setInt(L"Sync", L"x", 5));
    EXPECT_TRUE(QFile::exists(m_iniPath));
    // The setting name comes first and the section second: x in Sync is stored as x_Sync.
    EXPECT_EQ(storedValue(QStringLiteral("x_Sync")).toInt(), 5);

    int value = 0;
    EXPECT_TRUE(settings.getInt(L"Sync", L"x", value));
    EXPECT_EQ(value, 5);

    // Written after the settings object was made, so the read below must pick up a change from
    // outside.
    store(QStringLiteral("written_Application"), QStringLiteral("from outside"));
    wchar_t buffer[64];
    EXPECT_TRUE(settings.getString(L"Application", L"written", buffer, 64));
    EXPECT_STREQ(buffer, L"from outside");

    EXPECT_TRUE(settings.setString(L"Conduit", L"path", L"/tmp/wallet \u00e9.wlt"));
    EXPECT_EQ(storedValue(QStringLiteral("path_Conduit")).toString(), QStringLiteral("/tmp/wallet \u00e9.wlt"));
    wchar_t small[5];
    // A cut value still returns true: 5 places hold the four characters of "/tmp" and the
    // terminator.
    EXPECT_TRUE(settings.getString(L"Conduit", L"path", small, 5));
    EXPECT_STREQ(small, L"/tmp");
}

TEST_F(SettingsStore, MissingSettingGivesFalseAndEmptyValue)
{
    PosixSettingsSystem settings;
    int value = 42;
    EXPECT_FALSE(settings.getInt(L"DadiDazizuv", L"neverWritten", value));
    // The old 42 is overwritten, so a caller cannot leave its default in the variable and ignore
    // the result.
    EXPECT_EQ(value, 0);
    wchar_t buffer[8] = L"old";
    EXPECT_FALSE(settings.getString(L"DadiDazizuv", L"neverWritten", buffer, 8));
    EXPECT_STREQ(buffer, L"");
}

TEST_F(SettingsStore, UnknownSectionIsRefusedWithoutTouchingTheStore)
{
    PosixSettingsSystem settings;
    // Puts a known key in the store, so the Bogus reads below ask for a name that does exist in
    // another section.
    settings.setInt(L"Sync", L"marker", 1);
    const QStringList before = storedKeys();

    EXPECT_FALSE(settings.openSection(L"Bogus"));
    EXPECT_FALSE(settings.openSection(L"sync")); // names are exact
    EXPECT_FALSE(settings.openSection(nullptr));
    EXPECT_FALSE(settings.setInt(L"Bogus", L"x", 5));
    EXPECT_FALSE(settings.setString(L"Bogus", L"x", L"y"));
    int value = 0;
    EXPECT_FALSE(settings.getInt(L"Bogus", L"marker", value));
    wchar_t buffer[8];
    EXPECT_FALSE(settings.getString(L"Bogus", L"marker", buffer, 8));
    EXPECT_EQ(storedKeys(), before);
}

TEST_F(SettingsStore, SectionObjectAndLongKeys)
{
    PosixSettingsSystem settings;
    cpplib::TCRefPtr<cpplib::Settings> sync = settings.openSection(L"Sync");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->setInt(L"count", -3));
    int value = 0;
    // Read through the system and not the section object, to show that both work on the same
    // store.
    EXPECT_TRUE(settings.getInt(L"Sync", L"count", value));
    EXPECT_EQ(value, -3);

    // Keys are cut to 255 characters, so two long names that differ only after that are one key.
    const std::wstring longName(300, L'n');
    EXPECT_TRUE(sync->setInt((longName + L"a").c_str(), 1));
    EXPECT_TRUE(sync->setInt((longName + L"b").c_str(), 2));
    EXPECT_TRUE(sync->getInt((longName + L"a").c_str(), value));
    EXPECT_EQ(value, 2);
    // The limit applies to the whole key: 301 characters and "_Sync" make 306, and the cut to 255
    // removes the section as well.
    EXPECT_EQ(storedValue(QString(255, u'n')).toInt(), 2);
}

TEST_F(SettingsStore, DebugFlags)
{
    // Flags have the prefix first, DebugFlags_Quiet, the reverse of the order used for settings.
    store(QStringLiteral("DebugFlags_Quiet"), 0);
    store(QStringLiteral("DebugFlags_Loud"), 3);
    PosixDebugFlagSystem flags;

    bool set = true;
    // The return value says whether the flag is stored, the out parameter whether it is other than
    // 0.
    EXPECT_TRUE(flags.isFlagSet(L"Quiet", set)); // present, but 0
    EXPECT_FALSE(set);
    EXPECT_TRUE(flags.isFlagSet(L"Loud", set));
    EXPECT_TRUE(set);
    int value = 0;
    EXPECT_TRUE(flags.getFlag(L"Loud", value));
    EXPECT_EQ(value, 3);
    // An absent flag also resets the out parameter, which was true until here.
    EXPECT_FALSE(flags.isFlagSet(L"Absent", set));
    EXPECT_FALSE(set);
    value = 9;
    EXPECT_FALSE(flags.getFlag(L"Absent", value));
    EXPECT_EQ(value, 0);
}
