/*
 * Checks how the notes are read and digested, how a build number is parsed, and when the What's
 * New notice is due. The decision compares the current build with the stored one first and the
 * digest of the notes with the stored digest second. Viewing the notes stores their digest, and a
 * later check that finds the notice not due stores the build. FakeInfoServices holds both stored
 * values, so the order of the calls within a test matters.
 */
#include "FakeInfoServices.h"

#include "base/qt/NotificationCenter.h"
#include "base/testing/ScratchFolder.h"
#include "info/WhatsNew.h"
#include "info/WhatsNewNotes.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Digest of the three letters abc, used to check digestOf and to stand for notes other than the
// fixture's.
const QString kAbcDigest = QStringLiteral("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives each test a fresh folder with readable notes and services that point at them, so a test
// starts as a first run with build 345 and nothing stored.
class WhatsNewTest : public ::testing::Test {
protected:
    WhatsNewTest()
    {
        services.notes = folder.filePath(QStringLiteral("WhatsNew.md"));
        setNotes("# Notes\n\nFirst.\n");
    }
    void setNotes(const QByteArray& bytes) { writeBytes(services.notes, bytes); }
    void removeNotes() { QFile::remove(services.notes); }
    // Dereferences the result of readNotes unchecked, so it may be called only while the notes
    // exist and can be decoded.
    QString currentDigest() const { return whatsnew::digestOf(*whatsnew::readNotes(services.notes)); }

    ScratchFolder folder;
    FakeInfoServices services;
};

} // namespace

TEST(WhatsNewNotes, TheDigestIsBase64OfTheSha256OfTheUtf8Text)
{
    EXPECT_EQ(whatsnew::digestOf(QStringLiteral("abc")), kAbcDigest);
    EXPECT_EQ(whatsnew::digestOf(QStringLiteral("abc")).size(), 44);
}

TEST(WhatsNewNotes, TheTextIsReadAsUtf8OrByItsByteOrderMark)
{
    ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("n.md"));
    struct Case {
        const char* name;
        QByteArray bytes;
        // No value means the bytes could not be decoded, which differs from an empty text.
        std::optional<QString> text;
    };
    // The UTF-16 rows pass their size, 2 bytes of mark and 6 of text, because a plain literal
    // would end at its first zero byte. In the row that is not UTF-8, C3 opens a two-byte sequence
    // that the bracket cannot continue.
    const Case cases[] = {
        {"utf-8", "abc", QStringLiteral("abc")},
        {"utf-8 with its mark",
         "\xEF\xBB\xBF"
         "abc",
         QStringLiteral("abc")},
        {"utf-16le with its mark",
         QByteArray("\xFF\xFE"
                    "a\0b\0c\0",
                    8),
         QStringLiteral("abc")},
        {"utf-16be with its mark", QByteArray("\xFE\xFF\0a\0b\0c", 8), QStringLiteral("abc")},
        {"not utf-8", "ab\xC3(", std::nullopt},
        {"empty", "", QString()},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        const std::optional<QString> text = whatsnew::readNotes(path);
        EXPECT_EQ(text, c.text) << c.name;
        // The digest covers the decoded text, not the bytes of the file, so the same notes saved
        // in another encoding do not count as changed.
        if (text && *text == QStringLiteral("abc")) {
            EXPECT_EQ(whatsnew::digestOf(*text), kAbcDigest) << c.name;
        }
    }
    EXPECT_EQ(whatsnew::readNotes(folder.filePath(QStringLiteral("missing.md"))), std::nullopt);
}

TEST(WhatsNewNotes, ABuildNumberIsASigned32BitDecimalOrZero)
{
    // The limits are not symmetric: 2147483648 is one too large and reads as 0, while -2147483648
    // still fits. Spaces, a lone sign and trailing characters make the whole text read as 0, not
    // just a part of it.
    const std::pair<const char*, int32_t> cases[] = {
        {"345", 345},
        {"+7", 7},
        {"-3", -3},
        {"12a", 0},
        {"2147483648", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"", 0},
        {"+", 0},
        {" 5", 0},
        {"5 ", 0},
        {"1.2", 0},
        {"0x10", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(whatsnew::buildNumberOf(QString::fromLatin1(text)), number) << text;
}

TEST_F(WhatsNewTest, TheNoticeFollowsTheBuildAndTheNotesViewed)
{
    // First run: due, nothing stored.
    EXPECT_TRUE(WhatsNew::showNotification(services));
    // A check that answers due stores nothing, so the notice stays due until the notes are viewed.
    EXPECT_EQ(services.versionCode, 0);
    EXPECT_EQ(services.contentHash, QString());

    WhatsNew::viewedWhatsNewFile(services);
    EXPECT_EQ(services.contentHash, currentDigest());
    // The same build: not due, and the build is stored...
    EXPECT_FALSE(WhatsNew::showNotification(services));
    EXPECT_EQ(services.versionCode, 345);
    // ...so the next check stops at the build, even with the notes changed.
    setNotes("# Notes\n\nChanged without a new build.\n");
    EXPECT_FALSE(WhatsNew::showNotification(services));

    // A new build with the notes last viewed: not due, the new build stored.
    setNotes("# Notes\n\nFirst.\n");
    services.build = QStringLiteral("346");
    EXPECT_FALSE(WhatsNew::showNotification(services));
    EXPECT_EQ(services.versionCode, 346);

    // A new build with changed notes: due until viewed.
    setNotes("# Notes\n\nSecond.\n");
    services.build = QStringLiteral("347");
    EXPECT_TRUE(WhatsNew::showNotification(services));
    // Asked twice to show that the first answer did not use up the notice; the stored build is
    // still 346.
    EXPECT_TRUE(WhatsNew::showNotification(services));
    EXPECT_EQ(services.versionCode, 346);
    WhatsNew::viewedWhatsNewFile(services);
    EXPECT_FALSE(WhatsNew::showNotification(services));
    EXPECT_EQ(services.versionCode, 347);
}

TEST_F(WhatsNewTest, ABuildNumberThatDoesNotReadIsZeroAndNeverDueWhileZeroIsStored)
{
    // Each of these reads as 0, which equals the stored 0, so the check ends at the build although
    // no digest was ever stored.
    for (const char* build : {"12a", "2147483648", ""}) {
        services.build = QString::fromLatin1(build);
        EXPECT_FALSE(WhatsNew::showNotification(services)) << build;
    }
    // A negative build is a valid number: -3 differs from the stored 0 and is due, until -3 itself
    // is stored.
    services.build = QStringLiteral("-3");
    EXPECT_TRUE(WhatsNew::showNotification(services));
    services.versionCode = -3;
    EXPECT_FALSE(WhatsNew::showNotification(services));
}

TEST_F(WhatsNewTest, MissingNotesWithTheEmptyDefaultAreNotDueAndAViewStoresAndPostsNothing)
{
    removeNotes();
    int posted = 0;
    const ObservationToken token = NotificationCenter::defaultCenter().addObserver(
        WhatsNew::didShowWhatsNew(), nullptr, [&](const Notification&) { ++posted; });
    EXPECT_FALSE(WhatsNew::showNotification(services));
    EXPECT_EQ(services.versionCode, 345);
    // Makes the build differ again. With 345 still stored, the last check of this test would stop
    // at the build and never compare digests.
    services.versionCode = 0;
    WhatsNew::viewedWhatsNewFile(services);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(services.hashWrites, 0);
    // A digest stored earlier, notes gone now: due, as the notes differ from the ones viewed.
    services.contentHash = kAbcDigest;
    EXPECT_TRUE(WhatsNew::showNotification(services));
}

TEST_F(WhatsNewTest, AViewPostsOnceWithoutSenderAndStoresTheDigestOnlyWhenItDiffers)
{
    EXPECT_EQ(WhatsNew::didShowWhatsNew(), QStringLiteral("didShowWhatsNew"));
    std::vector<const void*> senders;
    const ObservationToken token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("didShowWhatsNew"), nullptr, [&](const Notification& n) { senders.push_back(n.sender); });
    WhatsNew::viewedWhatsNewFile(services);
    // One element that is itself null: a single post, with no sender.
    EXPECT_EQ(senders, std::vector<const void*>{nullptr});
    EXPECT_EQ(services.hashWrites, 1);
    WhatsNew::viewedWhatsNewFile(services);
    EXPECT_EQ(senders.size(), 2u);
    // The second view posts again but finds its digest already stored, so the count of writes
    // stays at 1.
    EXPECT_EQ(services.hashWrites, 1);
}
