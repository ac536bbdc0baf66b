#include "info/WhatsNewController.h"

#include "info/InfoServices.h"
#include "info/WhatsNewNotes.h"
#include "ui_WhatsNewController.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace {

// The folder of the notes as a base address: "qrc:" for the program's resources.
QUrl folderUrlOf(const QString& folder)
{
    if (folder.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + folder + QLatin1Char('/'));
    return QUrl::fromLocalFile(folder + QLatin1Char('/'));
}

} // namespace

WhatsNewController::WhatsNewController(InfoServices& services, QWidget* parent, const whatsnew::MarkdownToHtml& render)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::WhatsNewController>())
{
    m_html = whatsnew::pageHtml(whatsnew::readNotes(services.notesPath()), render);
    m_ui->setupUi(this);
    // The style sheet and pictures the page names are looked up beside the notes.
    const QString folder = QFileInfo(services.notesPath()).absolutePath();
    m_ui->webView->setSearchPaths({folder});
    m_ui->webView->document()->setBaseUrl(folderUrlOf(folder));
    // Qt's rich text loads a linked style sheet only when the link says type="text/css", which the
    // page's link does not: the same file is given as the document's style sheet.
    QFile styleSheet(folder + QStringLiteral("/markdown.css"));
    if (styleSheet.open(QIODevice::ReadOnly))
        m_ui->webView->document()->setDefaultStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    m_ui->webView->setHtml(m_html);
    connect(m_ui->webView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { m_services.openUrl(url); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { done(1); });
}

WhatsNewController::~WhatsNewController() = default;

void WhatsNewController::showWhatsNewWindow()
{
    exec();
    close();
}

void WhatsNewController::done(int) { QDialog::done(1); }
