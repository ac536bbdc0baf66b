/*
 * Tests the page on disk with real files: small bundles are written into scratch folders, pages
 * are made from them, and the results are read back. Tests that count leftover folders first point
 * TMPDIR at a folder of their own, which must happen before the write they watch. The last test
 * uses the default template instead and follows one page object through repeated writes, clearing
 * and destruction.
 */
#include "Tern/webview/TernTemporaryPage.h"
#include "Tern/TernErrors.h"
#include "Tern/webview/TernBundle.h"
#include "base/testing/ScratchFolder.h"

#include "PrivateTempPath.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <system_error>

using namespace tern;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString readFile(const QString& path)
{
    QFile file(path);
    // ASSERT needs a function returning void, so EXPECT is used here; after a failed open the
    // result is an empty string.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(TernTemporaryPage, ThePlaceholderIsReplacedEverywhereAndTheResourcesCopied)
{
    ScratchFolder bundle;
    writeFile(bundle.qtPath() + "/Resources/index.html", "<h1>DOWN_HTML</h1><p>DOWN_HTML</p>");
    writeFile(bundle.qtPath() + "/Resources/css/page.css", "p {}");
    TernTemporaryPage page(bundle.qtPath());
    // A non-ASCII letter, and two placeholders to show that replacing does not stop at the first.
    EXPECT_EQ(page.pageText(QStringLiteral("é")), QStringLiteral("<h1>é</h1><p>é</p>"));

    const QUrl url = page.write(page.pageText(QStringLiteral("x")));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), page.temporaryDirectory() + "/index.html");
    EXPECT_TRUE(page.temporaryDirectory().endsWith("/Tern"));
    EXPECT_EQ(readFile(url.toLocalFile()), QStringLiteral("<h1>x</h1><p>x</p>"));
    EXPECT_EQ(readFile(page.temporaryDirectory() + "/css/page.css"), QStringLiteral("p {}"));
    // Looks at the parent of "Tern", the folder made by mkdtemp, whose mode keeps other users from
    // reading it.
    EXPECT_EQ(QFileInfo(QFileInfo(page.temporaryDirectory()).path()).permissions() & QFile::ReadOther, 0);
}

TEST(TernTemporaryPage, ATemplateWithoutPlaceholderIsUsedUnchanged)
{
    ScratchFolder bundle;
    writeFile(bundle.qtPath() + "/Resources/index.html", "<p>fixed</p>");
    EXPECT_EQ(TernTemporaryPage(bundle.qtPath()).pageText(QStringLiteral("<b>")), QStringLiteral("<p>fixed</p>"));
}

TEST(TernTemporaryPage, ABundleWithoutResourcesIsRefused)
{
    const PrivateTempPath temp;
    ScratchFolder bundle;
    // The page lies beside the place where "Resources" should be, so the bundle has a template but
    // no resource folder.
    writeFile(bundle.qtPath() + "/index.html", "DOWN_HTML");
    TernTemporaryPage page(bundle.qtPath());
    // Caught by hand because EXPECT_THROW would check the type but not which error it carries.
    try {
        page.write(QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const TernError& error) {
        EXPECT_EQ(error.error(), TernErrors::nonStandardBundleFormatError);
    }
    // The same bundle gives another exception type here, since reading the template fails as a
    // plain file error.
    EXPECT_THROW(page.pageText(QStringLiteral("x")), std::system_error);
    EXPECT_TRUE(temp.pageFolders().isEmpty());
}

TEST(TernTemporaryPage, EachWriteReplacesTheFolderBeforeAndClearLeavesNone)
{
    const PrivateTempPath temp;
    {
        TernTemporaryPage page(defaultTemplateBundle());
        page.write(page.pageText(QStringLiteral("<p>one</p>")));
        const QString first = page.temporaryDirectory();
        page.write(page.pageText(QStringLiteral("<p>two</p>")));
        EXPECT_NE(page.temporaryDirectory(), first);
        // The second write removed the first folder, so one folder is left, not two.
        EXPECT_FALSE(QFileInfo::exists(first));
        EXPECT_EQ(temp.pageFolders().size(), 1);
        EXPECT_TRUE(QFileInfo::exists(page.temporaryDirectory() + "/style.css"));
        page.clear();
        EXPECT_TRUE(temp.pageFolders().isEmpty());
        // Written again after clear so that the destructor, at the end of this scope, has a folder
        // to remove.
        page.write(QStringLiteral("three"));
    }
    // Released pages leave nothing behind.
    EXPECT_TRUE(temp.pageFolders().isEmpty());
}
