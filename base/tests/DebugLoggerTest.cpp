/*
 * Checks the debug log streams by writing through the platform's logger and reading the files back
 * as bytes. The fixture points XDG_STATE_HOME at a scratch folder, so the logger must look the
 * variable up when a stream is made. Each test lets go of its stream before it reads the file, so
 * the result does not depend on when the stream writes through.
 */
#include "base/PlatformFactory.h"
#include "base/testing/ScopedEnvironment.h"
#include "base/testing/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// Log files go to a fresh state folder for each test.
class DebugLoggerTest : public ::testing::Test {
protected:
    cpplib::TCRefPtr<cpplib::DebugLoggerStream> open(const wchar_t* name, bool append)
    {
        // The check is an EXPECT because ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        cpplib::TCRefPtr<cpplib::DebugLoggerStream> stream =
            GetPlatform()->getDebugLogger()->createStream(name, append);
        EXPECT_TRUE(stream);
        return stream;
    }
    QString logPath(const QString& name) const
    {
        return QDir(m_state.qtPath()).filePath(QStringLiteral("Velmo Software/Kestrin/") + name);
    }
    QByteArray contentOf(const QString& name) const
    {
        QFile file(logPath(name));
        // The placeholder tells a file that could not be opened from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    ScratchFolder m_state;
    // Declared after m_state because its initializer reads the folder's path; it is also destroyed
    // first, while the folder still exists.
    ScopedEnvironment m_variable{"XDG_STATE_HOME", m_state.qtPath().toStdString()};
};

} // namespace

TEST_F(DebugLoggerTest, LongOutputIsCutAndMarked)
{
    const std::wstring fits(1023, L'a');
    const std::wstring tooLong(1500, L'b');
    {
        auto stream = open(L"cut.txt", false);
        // The text serves as the format itself, which works because it holds no percent sign. At
        // 1023 characters it passes without a mark.
        stream->printf(fits.c_str());
        stream->printf(L"|");
        // The limit counts for each call: 1023 of the 1500 characters are kept and the mark
        // follows them.
        stream->printf(L"%ls", tooLong.c_str());
    }
    const QByteArray expected = QByteArray(1023, 'a') + "|" + QByteArray(1023, 'b') + "[OutputTruncated]";
    EXPECT_EQ(contentOf(QStringLiteral("cut.txt")), expected);
}

TEST_F(DebugLoggerTest, FormatsWideTextAsUtf8)
{
    {
        auto stream = open(L"format.txt", false);
        // In a wide format %ls takes wide text and %s takes narrow text.
        stream->printf(L"%d %ls caf\u00e9 %s\n", 42, L"\u00fcber", "narrow");
    }
    // The literal is split because the b and e of "ber" are hex digits and would be read as part
    // of the escape \xbc.
    EXPECT_EQ(contentOf(QStringLiteral("format.txt")), QByteArray("42 \xc3\xbc"
                                                                  "ber caf\xc3\xa9 narrow\n"));
}

TEST_F(DebugLoggerTest, AppendAddsAndOtherwiseEmpties)
{
    // The stream is a temporary that is released at the end of the statement, before the next line
    // opens the file again.
    open(L"append.txt", true)->printf(L"one;"); // made when missing
    open(L"append.txt", true)->printf(L"two;");
    EXPECT_EQ(contentOf(QStringLiteral("append.txt")), QByteArray("one;two;"));
    open(L"append.txt", false)->printf(L"three;");
    EXPECT_EQ(contentOf(QStringLiteral("append.txt")), QByteArray("three;"));
}

TEST_F(DebugLoggerTest, LogsAreTheOwnersAloneWhateverTheUmask)
{
    // With 022 an ordinary new file would be readable by everyone. The old mask is put back before
    // the checks.
    const mode_t mask = umask(022);
    open(L"private.txt", false)->printf(L"card names;");
    umask(mask);
    // Qt reports the owner's rights and the current user's rights separately; the test owns the
    // file, so both pairs are set.
    EXPECT_EQ(QFile::permissions(logPath(QStringLiteral("private.txt"))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFile::permissions(QDir(m_state.qtPath()).filePath(QStringLiteral("Velmo Software/Kestrin"))) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(DebugLoggerTest, HexUnitsAndRawCharacters)
{
    {
        auto stream = open(L"raw.txt", false);
        // Units are written in lower case without leading zeros or separators: 41, ff and abcd
        // make the eight characters compared below.
        const uint16_t units[] = {0x0041, 0x00FF, 0xABCD};
        stream->writeUnitsHex(units, 3);
        const wchar_t chars[] = {L'Z', 0x1F511};
        stream->writeChars(chars, 2);
    }
    const QByteArray content = contentOf(QStringLiteral("raw.txt"));
    EXPECT_EQ(content.left(8), QByteArray("41ffabcd"));
    // The length is given because the data holds zero bytes. U+1F511 lies in memory as 11 f5 01
    // 00, lowest byte first.
    EXPECT_EQ(content.mid(8), QByteArray("Z\0\0\0\x11\xf5\x01\0", 8)); // four bytes each, as in memory
}

TEST_F(DebugLoggerTest, UnopenableFileLeavesTheStreamSilent)
{
    // A folder under the log's name makes the open fail, yet createStream still returns a stream
    // that can be called.
    ASSERT_TRUE(QDir().mkpath(logPath(QStringLiteral("a folder"))));
    auto stream = open(L"a folder", false);
    stream->printf(L"nothing %d", 1);
    stream->writeChars(L"x", 1);
    GetPlatform()->getDebugLogger()->write(L"ignored");
    EXPECT_TRUE(QFileInfo(logPath(QStringLiteral("a folder"))).isDir());
}
