#include "base/FittedFileName.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

qsizetype bytes(const QString& name) { return QFile::encodeName(name).size(); }

} // namespace

TEST(FittedFileName, ANameThatFitsIsKept)
{
    EXPECT_EQ(fittedFileName("Home", " Backup.wlt"), "Home Backup.wlt");
    const QString exact(255 - 11, QChar('a'));
    EXPECT_EQ(fittedFileName(exact, " Backup.wlt"), exact + " Backup.wlt");
}

// A long base is cut to leave room for the suffix and a digest of the whole base: 255 bytes at
// most, cut between characters, the same name every time, another name for another base.
TEST(FittedFileName, ALongBaseIsCutAndMarkedWithItsDigest)
{
    const QString longBase(246, QChar('L'));
    const QString fitted = fittedFileName(longBase, " Backup.wlt");
    EXPECT_EQ(bytes(fitted), 255);
    EXPECT_TRUE(fitted.endsWith(" Backup.wlt"));
    EXPECT_TRUE(fitted.startsWith(QString(100, QChar('L'))));
    EXPECT_EQ(fitted.mid(fitted.size() - 11 - 9, 1), "~");
    EXPECT_EQ(fittedFileName(longBase, " Backup.wlt"), fitted);

    const QString sibling = QString(245, QChar('L')) + "M";
    EXPECT_NE(fittedFileName(sibling, " Backup.wlt"), fitted) << "same start, another wallet";
    EXPECT_EQ(fittedFileNameBase(longBase, " Backup.wlt"), fitted.chopped(11));

    // Two-, three- and four-byte characters are never split.
    for (const QString& character :
         {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC"), QString::fromUtf8("\xF0\x9F\x98\x80")}) {
        const QString name = fittedFileName(character.repeated(150), "-20240305T090702.wlt");
        EXPECT_LE(bytes(name), 255) << name.toStdString();
        EXPECT_GT(bytes(name), 255 - 4) << "as much of the name as fits";
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(QFile::decodeName(QFile::encodeName(name)), name);
    }
}
