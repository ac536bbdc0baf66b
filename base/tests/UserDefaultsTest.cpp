/*
 * Checks the settings store: a change is visible through the store at once and reaches the file
 * later, after a pause, on synchronize or at a normal quit. The tests compare the store's view
 * with the file itself, using a fresh read of single keys and a FileVersion that shows whether the
 * file was touched. Saving must merge with what others wrote to the same file. The quit test runs
 * a separate program, since the saving at exit needs a process that really ends.
 */
#include "base/UserDefaults.h"
#include "base/testing/FileVersion.h"
#include "base/testing/ScratchFolder.h"
#include "base/testing/SettingsOnDisk.h"

#include "QtTestApplication.h"

#include <QFile>
#include <QProcess>
#include <QSettings>

namespace {

class UserDefaultsTest : public QtApplicationTest {
protected:
    QVariant onDisk(const QString& key) const { return settingOnDisk(m_file, key); }

    ScratchFolder m_folder;
    const QString m_file = m_folder.filePath("Kestrin.ini");
};

TEST_F(UserDefaultsTest, ARunOfChangesIsReadAtOnceAndWrittenOnceAfterThePause)
{
    cpplib::UserDefaults store(m_file);
    // Saved up front so that there is a file to compare with, and a key that the later save must
    // carry over.
    ASSERT_TRUE(store.setValue("kept", 1));
    store.synchronize();
    const FileVersion before = FileVersion::of(m_file);
    ASSERT_TRUE(before.exists);
    const int saves = store.saveCount();

    for (int n = 1; n <= 20; ++n)
        store.setValue("RecentCards", QVariantList{n, n + 1});
    EXPECT_EQ(store.value("RecentCards"), (QVariantList{20, 21}));
    EXPECT_TRUE(store.hasUnsavedChanges());
    // Handles what is due now. The pause has not run out, so no save may happen yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(FileVersion::of(m_file), before) << "a change was written before the pause";
    EXPECT_FALSE(onDisk("RecentCards").isValid());

    // The delayed save needs a running event loop. The limit of two minutes is there for slow
    // machines and is not the length of the pause.
    ASSERT_TRUE(turnLoopUntil([&] { return store.saveCount() > saves; }, 120000));
    EXPECT_EQ(store.saveCount(), saves + 1);
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(onDisk("RecentCards").toList(), (QVariantList{20, 21}));
    EXPECT_EQ(onDisk("kept").toInt(), 1);
}

TEST_F(UserDefaultsTest, AnEqualValueChangesNothing)
{
    cpplib::UserDefaults store(m_file);
    store.setValue("name", "same");
    store.synchronize();
    const FileVersion before = FileVersion::of(m_file);
    // The result tells whether anything changed, so setting an equal value and removing an absent
    // key both give false and leave nothing to save.
    EXPECT_FALSE(store.setValue("name", "same"));
    EXPECT_FALSE(store.remove("absent"));
    EXPECT_FALSE(store.hasUnsavedChanges());
    store.synchronize();
    EXPECT_EQ(FileVersion::of(m_file), before);
}

TEST_F(UserDefaultsTest, ChangesOfAnotherProcessAreTakenInWithoutLosingOurs)
{
    cpplib::UserDefaults store(m_file);
    store.setValue("ours", "a");
    store.synchronize();
    {
        // Another process, as far as the file goes: its settings object names a copy's path.
        const QString other = m_folder.filePath("other.ini");
        QFile::copy(m_file, other);
        // QSettings objects for the same file share their state within a process, so opening
        // m_file itself would not look like an outside change.
        QSettings outside(other, QSettings::IniFormat);
        outside.setValue("theirs", "b");
        // The new key must be in the copy before the copy is moved into place.
        outside.sync();
        // QFile::rename does not overwrite, so the old file has to go first.
        QFile::remove(m_file);
        QFile::rename(other, m_file);
    }
    // Changed after the swap, so the save has to join both sides: theirs from the file and the new
    // value of ours.
    store.setValue("ours", "c");
    store.synchronize();
    EXPECT_EQ(store.value("theirs").toString(), "b");
    EXPECT_EQ(onDisk("theirs").toString(), "b");
    EXPECT_EQ(onDisk("ours").toString(), "c");
}

TEST_F(UserDefaultsTest, ANormalQuitWritesWhatThePauseHadNotYetWritten)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables lead the writer to the scratch folder and away from the user's real settings.
    environment.insert("HOME", m_folder.qtPath());
    environment.insert("XDG_CONFIG_HOME", m_folder.filePath("config"));
    // A run counts as good only if the program ends within a minute, without a crash and with exit
    // code 0.
    const auto run = [&](const QStringList& arguments) {
        QProcess writer;
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(KESTRIN_SETTINGS_WRITER, arguments);
        return writer.waitForFinished(60000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    };
    ASSERT_TRUE(run({"first=1", "shared=old"}));
    // The second process must keep the first one's key while replacing the shared value.
    ASSERT_TRUE(run({"second=2", "shared=new"}));

    QSettings file(m_folder.filePath("config/Velmo Software/Kestrin.ini"), QSettings::IniFormat);
    EXPECT_EQ(file.value("first").toString(), "1");
    EXPECT_EQ(file.value("second").toString(), "2");
    EXPECT_EQ(file.value("shared").toString(), "new");
}

} // namespace
