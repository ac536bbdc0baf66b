/*
 * Checks how an attachment reports its presence, link and name, and where its two kinds go. An
 * embedded file is extracted through the owner set on it, while a linked one is handed to the
 * desktop. Two recorders replace the card and the desktop, so the tests read back what was asked
 * without touching real files.
 */
#include "walletmodel/CardAttachment.h"

#include "walletmodel/CardAttachmentOwner.h"
#include "walletmodel/gui/OpenAttachment.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the card: records the extractions it is asked for.
struct RecordingOwner : CardAttachmentOwner {
    QStringList extracted;
    bool extractAttachmentToFile(const QString& path) override
    {
        extracted.append(path);
        return true;
    }
};

// Stands in for the desktop: records the files it is asked to open.
class RecordingDesktop : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(CardAttachment, PresenceLinkAndName)
{
    const CardAttachment none(QString(), true);
    EXPECT_FALSE(none.isPresent());
    // The link flag was passed as true, but without a path it does not count.
    EXPECT_FALSE(none.isLinked()) << "no file, no link";

    const CardAttachment linked("/home/anna/Scans/passport.pdf", true);
    EXPECT_TRUE(linked.isPresent());
    EXPECT_TRUE(linked.isLinked());
    EXPECT_EQ(linked.name(), "passport.pdf");
    EXPECT_EQ(linked.path(), "/home/anna/Scans/passport.pdf");

    const CardAttachment embedded("receipt.png", false);
    EXPECT_FALSE(embedded.isLinked());
    EXPECT_EQ(embedded.name(), "receipt.png");
}

TEST(CardAttachment, OnlyAnEmbeddedFileIsExtractedThroughItsCard)
{
    RecordingOwner card;
    CardAttachment embedded("receipt.png", false);
    EXPECT_FALSE(embedded.extractAttachmentToFile("/tmp/out.png")) << "no card to extract from";
    embedded.setOwner(&card);
    EXPECT_TRUE(embedded.extractAttachmentToFile("/tmp/out.png"));

    CardAttachment linked("/home/anna/a.pdf", true);
    linked.setOwner(&card);
    EXPECT_FALSE(linked.extractAttachmentToFile("/tmp/a.pdf"));
    // One entry shows that neither the attempt without an owner nor the linked file reached the
    // card.
    EXPECT_EQ(card.extracted, QStringList{"/tmp/out.png"});
}

TEST(CardAttachment, OpeningHandsALinkedFileToTheDesktop)
{
    // Qt reads the platform when the application is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "walletmodel_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    RecordingDesktop desktop;
    // Qt calls the handler by its name, which is why open must be a slot of a Q_OBJECT class.
    QDesktopServices::setUrlHandler("file", &desktop, "open");
    openAttachment(CardAttachment("/home/anna/Scans/pass port.pdf", true));
    openAttachment(CardAttachment("receipt.png", false));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(desktop.opened.size(), 1);
    // The space in the path must survive the trip through the URL.
    EXPECT_EQ(desktop.opened[0].toLocalFile(), "/home/anna/Scans/pass port.pdf");
}

#include "CardAttachmentTest.moc"
