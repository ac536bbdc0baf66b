/*
 * Shows the report and keeps the window open while it is built. One flag, set by showGenerating
 * and cleared by showReport, makes both ways of dismissal, reject and the close event, do nothing;
 * the disabled Close button covers the third. Each showGenerating therefore needs a showReport
 * after it, or the user cannot leave the window.
 */
#include "syncui/report/SyncReportWindow.h"

#include "ui_SyncReportController.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QWindow>

namespace {

// Without hiding the window: setWindowFlag would hide it, which ends its modal run.
void setCloseButtonShown(QWidget& window, bool shown)
{
    const Qt::WindowFlags flags =
        shown ? window.windowFlags() | Qt::WindowCloseButtonHint : window.windowFlags() & ~Qt::WindowCloseButtonHint;
    window.overrideWindowFlags(flags);
    // Overriding the flags changes only what the widget has stored, so an existing native window
    // must be told too. Before the first show there may be none.
    if (QWindow* handle = window.windowHandle())
        handle->setFlags(flags);
}

} // namespace

SyncReportWindow::SyncReportWindow(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SyncReportController>())
{
    m_ui->setupUi(this);
    m_ui->textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_ui->progressIndicator->hide();
}

SyncReportWindow::~SyncReportWindow() = default;

void SyncReportWindow::showGenerating()
{
    m_generating = true;
    m_ui->progressIndicator->show();
    setCloseButtonShown(*this, false);
    m_ui->saveButton->setEnabled(false);
    m_ui->closeButton->setEnabled(false);
}

void SyncReportWindow::showReport(const QString& report)
{
    m_generating = false;
    m_ui->textView->setPlainText(report);
    m_ui->progressIndicator->hide();
    setCloseButtonShown(*this, true);
    m_ui->saveButton->setEnabled(!report.isEmpty());
    m_ui->closeButton->setEnabled(true);
}

void SyncReportWindow::reject()
{
    if (!m_generating)
        QDialog::reject();
}

void SyncReportWindow::closeEvent(QCloseEvent* event)
{
    if (m_generating)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
