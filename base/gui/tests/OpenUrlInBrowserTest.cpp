/*
 * Tests openUrlInBrowser from the outside, with a fake desktop that records each URL instead of
 * opening it. Every test gets its own scratch runtime folder through XDG_RUNTIME_DIR, so pages are
 * written there and can be examined. The tests follow a web address through its page and back,
 * other and malformed URLs, a folder that must be refused, and the removal of old pages.
 */
#include "base/gui/OpenUrlInBrowser.h"
#include "base/testing/ForwardingPageReader.h"
#include "base/testing/ScopedEnvironment.h"
#include "base/testing/ScratchFolder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Stands in for the desktop's opener: records what it was asked to open, which is what it would
// have put on the command line of the opener and of the browser.
class FakeDesktop : public QObject {
    Q_OBJECT
public:
    FakeDesktop()
    {
        // Qt calls the handler by its name, so `open` has to be a slot. "file" is among the
        // schemes because a web address arrives as the local path of its page.
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~FakeDesktop() override
    {
        // Qt would otherwise keep handlers that point to a destroyed object.
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class OpenUrlInBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Read when the application object is made, so it has to be set before; the offscreen
        // platform needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
        // The application is static as well and serves all tests of the suite.
        static int argc = 1;
        static char name[] = "base_gui_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication application(argc, argv);
    }

    // The user's runtime folder, as the session manager makes it.
    ScratchFolder runtime;
    // Uses the path of `runtime`, which must therefore be declared first; members are destroyed in
    // reverse order, so the variable goes before the folder.
    ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().string()};
    FakeDesktop desktop;
};

// Permission bits of the entry itself, since lstat does not follow a link. The mask 07777 keeps
// the set-id and sticky bits, so a stray one would fail the comparison too.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    EXPECT_EQ(status.st_uid, ::geteuid());
    return status.st_mode & 07777;
}

TEST_F(OpenUrlInBrowserTest, AWebAddressGoesToTheBrowserThroughAPageOnlyTheUserCanRead)
{
    ::chmod(runtime.path().c_str(), 0700);
    // Each secret is a part of its address that must not show up in what the desktop is given. The
    // last address has quotes, encoded angle brackets and a fragment, which must survive the
    // page's escaping.
    const struct {
        const char* address;
        const char* secret;
    } cases[] = {
        {"http://127.0.0.1:8076/fillgate.html?a=8076&b=9f2e3d4c5b6a7988", "9f2e3d4c5b6a7988"},
        {"https://accounts.example.com/o/oauth2/v2/auth?client_id=k&redirect_uri=http://127.0.0.1:40000/"
         "&state=K7QX2M9A0B1C3D4E&code_challenge=0A1B2C",
         "K7QX2M9A0B1C3D4E"},
        {"https://example.com/a%22b?x=%3Cy%3E&q='z'#top", "%3Cy%3E"},
    };
    // Made so whatever the umask, not narrowed afterwards.
    const mode_t umask = ::umask(0);
    for (const auto& c : cases) {
        desktop.opened.clear();
        const QUrl address(QString::fromUtf8(c.address), QUrl::StrictMode);
        ASSERT_TRUE(address.isValid()) << c.address;
        // Passed on fully encoded, so that "%22" or "%3C" reaches the function as it stands in the
        // table.
        EXPECT_TRUE(openUrlInBrowser(address.toString(QUrl::FullyEncoded).toStdWString())) << c.address;
        ASSERT_EQ(desktop.opened.size(), 1) << c.address;
        const QUrl page = desktop.opened[0];
        EXPECT_TRUE(page.isLocalFile()) << page.toString().toStdString();
        // The URL and the plain path are both searched, because percent-encoding could hide the
        // secret in one of them.
        EXPECT_FALSE(page.toString(QUrl::FullyEncoded).contains(QString::fromUtf8(c.secret)));
        EXPECT_FALSE(page.toLocalFile().contains(QString::fromUtf8(c.secret)));
        EXPECT_EQ(modeOf(page.toLocalFile()), 0600u);
        EXPECT_EQ(modeOf(QFileInfo(page.toLocalFile()).path()), 0700u);
        EXPECT_EQ(QFileInfo(page.toLocalFile()).path(), runtime.qtPath() + "/kestrin-pages");
        // The page must still lead to the exact address, or hiding it would have broken the link.
        EXPECT_EQ(kestrintesting::forwardedAddress(page.toLocalFile()), address) << c.address;
    }
    ::umask(umask);
}

TEST_F(OpenUrlInBrowserTest, OtherUrlsGoToTheDesktopAsTheyAre)
{
    EXPECT_TRUE(openUrlInBrowser(L"mailto:someone@example.com"));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl("mailto:someone@example.com"));

    EXPECT_FALSE(openUrlInBrowser(L"https://[::1/wallet")); // not a valid URL
    EXPECT_FALSE(openUrlInBrowser(L""));
    // Still the one mail address from above: neither refused URL reached the desktop.
    EXPECT_EQ(desktop.opened.size(), 1);
}

TEST_F(OpenUrlInBrowserTest, WithoutAPrivateFolderTheAddressIsNotOpenedAtAll)
{
    // Another user's folder where ours should be: the page is not written, and the address is not
    // handed over in its stead.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    ::chmod(runtime.path().c_str(), 0700);
    const QString folder = runtime.qtPath() + "/kestrin-pages";
    ASSERT_EQ(::mkdir(folder.toLocal8Bit().constData(), 0777), 0);
    // The folder exists, so mkdir's EEXIST is accepted, and root can open it; it is the owner
    // check in openPageFolder that has to refuse it.
    ASSERT_EQ(::chown(folder.toLocal8Bit().constData(), 65534, 65534), 0);
    EXPECT_FALSE(openUrlInBrowser(L"http://127.0.0.1:8076/fillgate.html?a=8076&b=1f"));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(OpenUrlInBrowserTest, PagesTheBrowserHasLongSinceReadAreRemoved)
{
    ::chmod(runtime.path().c_str(), 0700);
    ASSERT_TRUE(openUrlInBrowser(L"https://example.com/?first"));
    ASSERT_TRUE(openUrlInBrowser(L"https://example.com/?second"));
    ASSERT_EQ(desktop.opened.size(), 2);
    const QString old = desktop.opened[0].toLocalFile(), recent = desktop.opened[1].toLocalFile();
    // An hour is well past the 600 seconds a page is kept. Both the access and the modification
    // time are set, but the age is taken from the modification time.
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(old.toLocal8Bit().constData(), hourAgo), 0);

    // Old pages are removed only while a new one is being made, so a third address is needed to
    // set the removal off.
    ASSERT_TRUE(openUrlInBrowser(L"https://example.com/?third"));
    EXPECT_FALSE(QFileInfo::exists(old));
    // The second page is only moments old and may still be waiting for its browser.
    EXPECT_TRUE(QFileInfo::exists(recent));
}

} // namespace

#include "OpenUrlInBrowserTest.moc"
