#include "base/gui/OpenUrlInBrowser.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the browser: records what it was asked to open.
class FakeBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(OpenUrlInBrowser, HandsTheUrlToTheDesktop)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "base_gui_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    FakeBrowser browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    EXPECT_TRUE(openUrlInBrowser(L"https://127.0.0.1:8076/fill?id=1f&name=caf\u00E9"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].host(), "127.0.0.1");
    EXPECT_EQ(browser.opened[0].port(), 8076);
    EXPECT_EQ(browser.opened[0].query(QUrl::FullyDecoded), QString::fromUtf8("id=1f&name=caf\xC3\xA9"));

    EXPECT_FALSE(openUrlInBrowser(L"https://[::1/wallet")); // not a valid URL
    EXPECT_FALSE(openUrlInBrowser(L""));
    EXPECT_EQ(browser.opened.size(), 1);
    QDesktopServices::unsetUrlHandler("https");
}

#include "OpenUrlInBrowserTest.moc"
