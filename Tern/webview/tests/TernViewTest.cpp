/*
 * Runs a real web view on small pages and checks where links lead, when the load callback runs,
 * what happens to downloads and which folders stay on disk. Loading, clicking and scripts are
 * asynchronous, so tests start an action and then run the event loop until its effect shows or a
 * limit passes. Most behaviour depends on the constructor's arguments: asking for links in the
 * workspace or giving a callback installs the policy page, and giving neither leaves Qt's own
 * navigation. Tests replace the opener after creation, so that refused links are recorded instead
 * of reaching the desktop.
 */
#include "Tern/webview/TernView.h"
#include "base/testing/ScratchFolder.h"

#include "base/testing/EventLoopTesting.h"
#include "base/testing/FakeHTTPServer.h"

#include "PrivateTempPath.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <gtest/gtest.h>

#include <system_error>

using namespace tern;
using kestrintesting::FakeHTTPServer;
using kestrintesting::runEventsUntil;

namespace {

// Serves a small page for every "terntest:" URL.
class TestSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The job is the buffer's parent, so the buffer lives as long as the reply may read from
        // it and is freed with the job.
        auto* body = new QBuffer(job);
        body->setData("<html><body>served</body></html>");
        job->reply("text/html", body);
    }
};

// A template with three links: to the web, to a page beside it, to the test scheme.
class LinkBundle {
public:
    LinkBundle()
    {
        write("Resources/index.html", "<html><body>DOWN_HTML"
                                      "<a id='web' href='https://example.invalid/page'>web</a> "
                                      "<a id='local' href='other.html'>local</a> "
                                      "<a id='scheme' href='terntest:page'>scheme</a></body></html>");
        // Lies in "Resources", so it is copied along with the page and the relative link finds it
        // beside the written index.html.
        write("Resources/other.html", "<html><body>other</body></html>");
    }
    QString path() const { return m_folder.qtPath(); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path() + "/" + name).path());
        QFile file(path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    ScratchFolder m_folder;
};

// Counts successful loads. The callback holds a pointer to this object, which must therefore stay
// alive and in place as long as the callback can run.
struct Loaded {
    int count = 0;
    std::function<void()> callback()
    {
        return [this] { ++count; };
    }
};

// Returns before the click has happened, as the script runs in the page's process. Callers have to
// wait for the effect.
void click(TernView& view, const char* id)
{
    view.page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
}

// Waits for the next load to finish, whether it succeeded or not; false means the limit passed. A
// load that finished before the call is missed, so call it before running events for the load in
// question.
bool waitForLoad(TernView& view)
{
    bool done = false;
    auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { done = true; });
    const bool finished = runEventsUntil([&] { return done; }, 20000);
    // The lambda refers to a local variable, so it must not stay connected after the return.
    QObject::disconnect(connection);
    return finished;
}

} // namespace

TEST(TernView, CreationLoadsThePageAndCallsBack)
{
    Loaded loaded;
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("# Title\n\n*text*"), false, std::nullopt, false, nullptr,
                  TernOptions::default_, loaded.callback());
    ASSERT_TRUE(runEventsUntil([&] { return loaded.count == 1; }, 20000));
    // The view shows the written copy, while baseURL names the template it came from.
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(view.temporaryDirectoryURL() + "/index.html"));
    EXPECT_EQ(view.baseURL(), QStringLiteral(":/bundle/TernView.bundle/Resources/index.html"));

    QString title;
    // The result arrives later through the lambda, so the test waits until the title is no longer
    // empty.
    view.page()->runJavaScript(QStringLiteral("document.querySelector('h1').textContent"),
                               [&](const QVariant& result) { title = result.toString(); });
    ASSERT_TRUE(runEventsUntil([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("Title"));
}

TEST(TernView, WithACallbackActivatedLinksGoToTheDesktop)
{
    LinkBundle bundle;
    Loaded loaded;
    // The link flag is false: the callback alone is enough to install the policy page.
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("x"), false, bundle.path(), false, nullptr,
                  TernOptions::default_, loaded.callback());
    std::vector<QUrl> opened;
    view.workspaceOpener = [&](const QUrl& url) { opened.push_back(url); };
    ASSERT_TRUE(runEventsUntil([&] { return loaded.count == 1; }, 20000));
    const QUrl page = view.url();

    click(view, "local");
    // The page's scheme is "file", for which the profile has no handler, so the policy page
    // refuses the link and passes it to the opener.
    ASSERT_TRUE(runEventsUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front().fileName(), QStringLiteral("other.html"));
    // Gives a wrongly allowed navigation time to show; checking the URL at once could pass too
    // early.
    kestrintesting::runEventsFor(200);
    EXPECT_EQ(view.url(), page);
}

TEST(TernView, WithNeitherLinksNavigateInside)
{
    LinkBundle bundle;
    // No flag and no callback, so the view keeps its default page and the opener has no caller.
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("x"), false, bundle.path(), false, nullptr,
                  TernOptions::default_, {});
    bool opened = false;
    view.workspaceOpener = [&](const QUrl&) { opened = true; };
    ASSERT_TRUE(waitForLoad(view));
    click(view, "local");
    ASSERT_TRUE(runEventsUntil([&] { return view.url().fileName() == QStringLiteral("other.html"); }, 20000));
    EXPECT_FALSE(opened);
}

TEST(TernView, ASchemeWithAHandlerStaysInside)
{
    LinkBundle bundle;
    // Profile and handler are declared before the view and so are destroyed after it, which the
    // page using them needs.
    QWebEngineProfile profile;
    TestSchemeHandler handler;
    profile.installUrlSchemeHandler("terntest", &handler);
    // The flag installs the policy page, so staying inside here comes from the handler on the
    // profile, not from a missing policy.
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("x"), true, bundle.path(), false, &profile,
                  TernOptions::default_, {});
    bool opened = false;
    view.workspaceOpener = [&](const QUrl&) { opened = true; };
    ASSERT_TRUE(waitForLoad(view));
    click(view, "scheme");
    ASSERT_TRUE(runEventsUntil([&] { return view.url().scheme() == QStringLiteral("terntest"); }, 20000));
    EXPECT_FALSE(opened);
}

// The view's response policy allows every response for the page: one the page cannot show (a file
// to save) becomes no file, even where another part of the program saves the profile's downloads.
TEST(TernView, AResponseThePageCannotShowIsNotSaved)
{
    // An attachment of unknown binary type is something the page cannot show, so Qt turns the
    // response into a download.
    FakeHTTPServer site([](const FakeHTTPServer::Request&) {
        return FakeHTTPServer::reply(200, "OK", std::string(4096, '\x01'),
                                     {{"Content-Type", "application/octet-stream"},
                                      {"Content-Disposition", "attachment; filename=\"report.bin\""}});
    });
    ScratchFolder downloads;
    QWebEngineProfile profile;
    Loaded loaded;
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("x"), false, std::nullopt, false, &profile,
                  TernOptions::default_, loaded.callback());
    QWebEngineDownloadRequest* seen = nullptr;
    // Connected after the policy page's own slot, so it runs second: the download is already
    // cancelled when this listener tries to accept it.
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* download) {
        seen = download;
        download->setDownloadDirectory(downloads.qtPath());
        download->accept();
    });
    ASSERT_TRUE(runEventsUntil([&] { return loaded.count == 1; }, 20000));
    const QUrl page = view.url();

    // Loaded by the program, not by an activated link, so the navigation is allowed and the test
    // reaches the response.
    view.load(QUrl(QString::fromStdString(site.url("/report"))));
    // A cancelled download counts as finished, so this wait ends without a file; the state checked
    // next tells the two apart.
    ASSERT_TRUE(runEventsUntil([&] { return seen != nullptr && seen->isFinished(); }, 60000));
    EXPECT_EQ(seen->state(), QWebEngineDownloadRequest::DownloadCancelled);
    EXPECT_TRUE(QDir(downloads.qtPath()).isEmpty());
    EXPECT_EQ(view.url(), page);
}

TEST(TernView, ACallbackGivenOnlyByUpdateIsNotCalled)
{
    // With neither flag nor callback the constructor does not connect loadFinished to the stored
    // callback, and update does not do so later.
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("a"), false, std::nullopt, false, nullptr,
                  TernOptions::default_, {});
    ASSERT_TRUE(waitForLoad(view));
    Loaded loaded;
    view.update(QStringLiteral("b"), std::nullopt, loaded.callback());
    ASSERT_TRUE(waitForLoad(view));
    EXPECT_EQ(loaded.count, 0);
    // The callback was stored all the same; only the call is missing.
    EXPECT_TRUE(view.didLoadSuccessfully());
}

TEST(TernView, AFailedUpdateKeepsThePageAndTheReplacedSettings)
{
    LinkBundle bundle;
    Loaded first;
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("a"), true, bundle.path(), false, nullptr,
                  TernOptions::default_, first.callback());
    ASSERT_TRUE(runEventsUntil([&] { return first.count == 1; }, 20000));
    const QUrl page = view.url();
    const QString folder = view.temporaryDirectoryURL();

    // Without the template, pageText throws before write is reached, so the folder of the first
    // page is not touched.
    QFile::remove(bundle.path() + "/Resources/index.html");
    Loaded second;
    EXPECT_THROW(view.update(QStringLiteral("b"), TernOptions::smart, second.callback()), std::system_error);
    // update stores options and callback before it loads, so both stay replaced after the
    // exception.
    EXPECT_EQ(view.options(), TernOptions::smart);
    EXPECT_EQ(view.url(), page);
    EXPECT_EQ(view.temporaryDirectoryURL(), folder);
    EXPECT_TRUE(QFileInfo::exists(folder + "/index.html"));
    // Calls the stored callback by hand to show that it is the second one, not the first.
    view.didLoadSuccessfully()();
    EXPECT_EQ(second.count, 1);
}

TEST(TernView, OneDirectoryPerViewAndNoneAfterClearing)
{
    const PrivateTempPath temp;
    TernView view(QRect(0, 0, 400, 300), QStringLiteral("a"), false, std::nullopt, false, nullptr,
                  TernOptions::default_, {});
    // The constructor and update both write their page before returning, so the folders can be
    // counted without running events.
    view.update(QStringLiteral("b"));
    EXPECT_EQ(temp.pageFolders().size(), 1);
    view.clearTemporaryDirectory();
    EXPECT_TRUE(temp.pageFolders().isEmpty());
}

TEST(TernView, Screenshot)
{
    Loaded loaded;
    TernView view(QRect(0, 0, 480, 360),
                  QStringLiteral("# What's new\n\nThe *web view* shows [links](https://example.invalid), `code` and\n\n"
                                 "```\nlet x = 1\n```\n\n> a quote\n\n- one\n- two\n"),
                  true, std::nullopt, false, nullptr, TernOptions::unsafe, loaded.callback());
    // The view has to be shown so that the page is painted and can be grabbed.
    view.show();
    ASSERT_TRUE(runEventsUntil([&] { return loaded.count == 1; }, 20000));
    // The page is painted a little after it has loaded.
    QImage image;
    // Grabs the view again on each try and looks at every second pixel both ways. Lightness runs
    // from 0 to 255: a blank white page gives 255 everywhere, and one pixel below 100, such as
    // dark text, ends the wait.
    const bool painted = runEventsUntil(
        [&] {
            image = view.grab().toImage();
            for (int y = 0; y < image.height(); y += 2) {
                for (int x = 0; x < image.width(); x += 2) {
                    if (image.pixelColor(x, y).lightness() < 100)
                        return true;
                }
            }
            return false;
        },
        20000);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // Saved before the painted check, so the picture is there to look at when that check fails.
    ASSERT_TRUE(image.save(folder + QStringLiteral("/TernView.png")));
    EXPECT_TRUE(painted) << "the page stayed blank";
}
