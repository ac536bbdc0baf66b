/*
 * Drives the What's New window through a FakeInfoServices and checks how a modal run ends, what
 * the notes look like on screen and how a style sheet next to them reaches the text. A test that
 * needs its own notes writes them and sets services.notes before it builds the controller. The
 * tests of the modal run queue their closing action before they call showWhatsNewWindow, because
 * that call returns only once the window has ended.
 */
#include "FakeInfoServices.h"

#include "base/testing/ScratchFolder.h"
#include "base/testing/Screenshot.h"
#include "info/WhatsNewController.h"

#include <QFile>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failed assertion leaves only this helper, not the calling test, which then runs on without
    // the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QTextBrowser* browserOf(WhatsNewController& controller)
{
    return controller.findChild<QTextBrowser*>(QStringLiteral("webView"));
}

} // namespace

TEST(WhatsNewController, TheCloseButtonEndsTheModalRunWithOne)
{
    FakeInfoServices services;
    WhatsNewController controller(services);
    QTimer::singleShot(0, &controller,
                       [&] { controller.findChild<QPushButton*>(QStringLiteral("closeButton"))->click(); });
    controller.showWhatsNewWindow();
    EXPECT_EQ(controller.result(), 1);
    EXPECT_FALSE(controller.isVisible());
}

TEST(WhatsNewController, ClosingTheWindowOrEscapeEndsItWithOneToo)
{
    FakeInfoServices services;
    for (const bool escape : {false, true}) {
        WhatsNewController controller(services);
        // Calling reject stands for the Escape key. QDialog's own reject would leave a result of
        // 0, so the 1 expected below has to come from the controller.
        QTimer::singleShot(0, &controller, [&] {
            if (escape)
                controller.reject();
            else
                controller.close();
        });
        controller.showWhatsNewWindow();
        EXPECT_EQ(controller.result(), 1) << escape;
    }
}

TEST(WhatsNewController, TheBundledNotesShowWithTheirFirstHeading)
{
    FakeInfoServices services;
    WhatsNewController controller(services);
    EXPECT_TRUE(controller.html().contains(QStringLiteral("<h1>What's New in Kestrin</h1>")));
    EXPECT_TRUE(browserOf(controller)->toPlainText().startsWith(QStringLiteral("What's New in Kestrin")));
    controller.resize(640, 520);
    controller.show();
    QString png;
    EXPECT_TRUE(kestrintesting::grabToPng(controller, QStringLiteral("WhatsNewController"), &png)) << png.toStdString();
}

TEST(WhatsNewController, TheStyleSheetBesideTheNotesStylesThePage)
{
    ScratchFolder folder;
    FakeInfoServices services;
    services.notes = folder.filePath(QStringLiteral("WhatsNew.md"));
    writeText(services.notes, "# Heading\n\nBody text.\n");
    writeText(folder.filePath(QStringLiteral("markdown.css")), "h1 { color: #12ab34; }\n");
    WhatsNewController controller(services);
    const QTextBlock heading = browserOf(controller)->document()->firstBlock();
    ASSERT_EQ(heading.text(), QStringLiteral("Heading"));
    EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor(0x12, 0xab, 0x34));
    const QTextBlock body = heading.next();
    // The sheet's rule names only h1, so the paragraph must keep another colour.
    EXPECT_NE(body.begin().fragment().charFormat().foreground().color(), QColor(0x12, 0xab, 0x34));
}
