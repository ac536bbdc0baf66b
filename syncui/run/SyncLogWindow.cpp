/*
 * Shows an HTML log file in a text browser, under a note line that stays hidden until it has text.
 * Loading clears the view first, so a file that cannot be opened or decoded leaves it empty rather
 * than showing the earlier log.
 */
#include "syncui/run/SyncLogWindow.h"

#include "ui_SyncLogWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

SyncLogWindow::SyncLogWindow(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::SyncLogWindow>())
{
    m_ui->setupUi(this);
    m_ui->logNote->hide();
    connect(m_ui->closeSyncLogButton, &QPushButton::clicked, this, &QDialog::accept);
}

SyncLogWindow::~SyncLogWindow() = default;

QTextBrowser& SyncLogWindow::view() { return *m_ui->logView; }

void SyncLogWindow::setNote(const QString& note)
{
    m_ui->logNote->setText(note);
    m_ui->logNote->setVisible(!note.isEmpty());
}

void SyncLogWindow::loadLog(const QString& path)
{
    QTextBrowser& view = *m_ui->logView;
    view.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return;
    // The trailing slash matters: for /a/b/log.html, relative links resolve inside /a/b/, while
    // without it they would resolve inside /a/.
    view.document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + "/"));
    view.setHtml(text);
}
