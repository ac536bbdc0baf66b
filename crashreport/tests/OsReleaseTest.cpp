/*
 * Checks how nightjarReadOsRelease turns an os-release file into an optional name and version, and
 * which log line it leaves when it cannot. The table test writes each content to the same path in
 * a scratch folder, reads it and compares both values and the captured log. In that table a
 * refusal drops both values, even one that stood before the bad line. A second test covers a
 * missing path and a folder given in place of a file.
 */
#include "crashreport/model/NightjarOsRelease.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/tests/LogCapture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using crashreporttest::LogCapture;

struct Case {
    const char* what;
    QByteArray content;
    std::optional<QString> name;
    std::optional<QString> version;
    // The exact lines expected: an empty list demands silence, so a file with neither key is no
    // error.
    QStringList log;
};

TEST(NightjarOsRelease, ReadsNameAndVersionOrLogsWhyNot)
{
    const QByteArray debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                              "NAME=\"Debian GNU/Linux\"\n"
                              "VERSION_ID=\"12\"\n"
                              "ID=debian\n"
                              "HOME_URL=\"https://www.debian.org/\"\n";
    const Case cases[] = {
        {"Debian's file", debian, QString("Debian GNU/Linux"), QString("12"), {}},
        {"comments, blank lines, single quotes, bare values and escapes",
         "# made by hand\n\nNAME='Kestrin OS'\nVERSION_ID=3.1\nPRETTY_NAME=\"a \\\"quoted\\\" \\$name\"\n",
         QString("Kestrin OS"),
         QString("3.1"),
         {}},
        {"neither key", "ID=none\n", std::nullopt, std::nullopt, {}},
        {"a line that is no assignment",
         "NAME=\"Debian\"\nthis is not a setting\nVERSION_ID=12\n",
         std::nullopt,
         std::nullopt,
         {"[Nightjar] [ERROR] Could not read os-release: line 2 is not a variable assignment"}},
        {"an unclosed quote",
         "NAME=\"Debian\nVERSION_ID=12\n",
         std::nullopt,
         std::nullopt,
         {"[Nightjar] [ERROR] Could not read os-release: line 1 is not a variable assignment"}},
        {"bytes that are not UTF-8",
         "NAME=\"Deb\xff\xfe\"\n",
         std::nullopt,
         std::nullopt,
         {"[Nightjar] [ERROR] Could not read os-release: not UTF-8 text"}},
        {"4096 bytes",
         "NAME=x\n" + QByteArray(4096 - 7, '#'),
         std::nullopt,
         std::nullopt,
         {"[Nightjar] [ERROR] Could not read os-release"}},
        {"4095 bytes", "NAME=x\n#" + QByteArray(4096 - 9, 'a'), QString("x"), std::nullopt, {}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        const QString path = folder.qtPath() + "/os-release";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes out the buffered bytes before the reader opens the path.
        file.close();
        LogCapture log;
        const NightjarOsRelease release = nightjarReadOsRelease(path);
        EXPECT_EQ(release.name, c.name) << c.what;
        EXPECT_EQ(release.version, c.version) << c.what;
        EXPECT_EQ(log.lines(), c.log) << c.what;
    }
}

TEST(NightjarOsRelease, AFileThatCannotBeOpenedOrRead)
{
    ScratchFolder folder;
    {
        // The inner scope ends this capture before the next one starts.
        LogCapture log;
        EXPECT_FALSE(nightjarReadOsRelease(folder.qtPath() + "/missing").name);
        EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [ERROR] Could not open os-release"});
    }
    // A folder opens, but reading it fails.
    LogCapture log;
    EXPECT_FALSE(nightjarReadOsRelease(folder.qtPath()).name);
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [ERROR] Could not read os-release"});
}

} // namespace
