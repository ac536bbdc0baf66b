/*
 * Checks the text tables behind the resource system, from parsing to lookup. Parsing is tested on
 * a literal that holds the awkward lines; the tables built into the program are scanned for
 * placeholders the core cannot fill. The lookup tests then go through PosixResourceSystem, which
 * tries DBWallet, then Sync, and at last answers with the key itself.
 */
#include "base/posix/PosixResourceSystem.h"
#include "base/posix/StringTable.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace platformlibposix;

TEST(StringTable, ParsesKeysTextsAndEscapes)
{
    const StringTable table = StringTable::parse("# comment\r\n"
                                                 "\n"
                                                 "IDS_A=First line\\nsecond\\tand \\\\ and \\q\r\n"
                                                 "IDS_B = spaced = with equals\n"
                                                 "no equals sign here\n"
                                                 "=no key\n"
                                                 "IDS_EMPTY=\n"
                                                 "IDS_UTF8=caf\xc3\xa9 \xf0\x9f\x94\x91");
    // The four are IDS_A, IDS_B, IDS_EMPTY and IDS_UTF8; the comment, the blank line and the two
    // malformed lines add nothing.
    EXPECT_EQ(table.size(), 4);
    EXPECT_EQ(table.text(QStringLiteral("IDS_A")), QStringLiteral("First line\nsecond\tand \\ and \\q"));
    // The line splits at its first equals sign. Blanks around the key are dropped, but those that
    // begin the text are kept.
    EXPECT_EQ(table.text(QStringLiteral("IDS_B")), QStringLiteral(" spaced = with equals"));
    EXPECT_TRUE(table.text(QStringLiteral("IDS_EMPTY")).isEmpty());
    // Empty but not null: this is how a caller tells a text that is present from a missing key.
    EXPECT_FALSE(table.text(QStringLiteral("IDS_EMPTY")).isNull());
    EXPECT_EQ(table.text(QStringLiteral("IDS_UTF8")), QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x94\x91"));
    EXPECT_TRUE(table.text(QStringLiteral("IDS_MISSING")).isNull());
}

TEST(StringTable, CompiledTablesHoldOnlyPlaceholdersTheCoreFormats)
{
    // The core fills these texts with wide printf: a narrow "%s" or a stray "%" would read an
    // argument of the wrong kind.
    const QRegularExpression conversion(QStringLiteral("%[-0 #+]*[0-9]*(ls|l?[a-zA-Z%])"));
    // The captured kind leaves out flags and width: "%5ls" gives "ls" and passes, "%s" gives "s"
    // and fails. "%%" gives "%" and fails as well.
    const QStringList allowed = {QStringLiteral("ls"), QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("x")};
    for (const QString& name : {QStringLiteral("DBWallet"), QStringLiteral("Sync")}) {
        const StringTable& table = StringTable::named(name);
        // Without a lower bound an empty table would pass, since the loop below would check
        // nothing.
        EXPECT_GT(table.size(), 50) << name.toStdString();
        for (const QString& key : table.keys()) {
            EXPECT_TRUE(key.startsWith(QLatin1String("IDS_"))) << key.toStdString();
            const QString text = table.text(key);
            qsizetype conversions = 0;
            for (auto matches = conversion.globalMatch(text); matches.hasNext(); ++conversions) {
                const QString kind = matches.next().captured(1);
                EXPECT_TRUE(allowed.contains(kind)) << key.toStdString() << ": %" << kind.toStdString();
            }
            // A precision is caught here: in "%.2d" the dot matches nothing, which leaves 0
            // conversions against 1 percent sign.
            EXPECT_EQ(conversions, text.count(u'%')) << key.toStdString() << ": a % that starts no conversion";
        }
    }
}

TEST(ResourceSystem, LooksInDBWalletThenSyncThenAnswersTheKey)
{
    PosixResourceSystem resources;
    wchar_t buffer[256];

    EXPECT_TRUE(resources.loadString(L"IDS_DBW_INCORRECT_PASSWORD", buffer, 256));
    EXPECT_STREQ(buffer, L"The password is incorrect.");
    EXPECT_TRUE(resources.loadString(L"IDS_SYNCEXCEPTION_WALLETNOEXIST", buffer, 256)); // only in "Sync"
    EXPECT_STREQ(buffer, L"The wallet %ls does not exist.");
    // An unknown key still returns true, so the return value does not show that a text was found.
    EXPECT_TRUE(resources.loadString(L"IDS_NOT_A_KEY", buffer, 256));
    EXPECT_STREQ(buffer, L"IDS_NOT_A_KEY");

    // The length leaves out the terminator, so this text needs a buffer of 27.
    EXPECT_EQ(resources.getStringLength(L"IDS_DBW_INCORRECT_PASSWORD"), 26u);
    EXPECT_EQ(resources.getStringLength(L"IDS_NOT_A_KEY"), 13u);
}

TEST(ResourceSystem, CutsToTheBuffer)
{
    PosixResourceSystem resources;
    wchar_t buffer[5] = L"xxxx";
    EXPECT_TRUE(resources.loadString(L"IDS_DBW_INCORRECT_PASSWORD", buffer, 5));
    // Room for 5 means four characters and the terminator; a cut text still counts as loaded.
    EXPECT_STREQ(buffer, L"The ");
    EXPECT_FALSE(resources.loadString(L"IDS_DBW_INCORRECT_PASSWORD", buffer, 1)); // nothing fits
    EXPECT_STREQ(buffer, L"");
    EXPECT_FALSE(resources.loadString(L"IDS_DBW_INCORRECT_PASSWORD", buffer, 0));
}
