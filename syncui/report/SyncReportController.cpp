/*
 * Runs one modal showing of the sync report. The window is built on demand and locked as busy, the
 * report is started, and the modal run then blocks the caller until the window closes. The result
 * comes back through reportGenerated, which keeps the text, raises an alert if an account failed
 * and then unlocks the window with the text. Saving writes the kept text, so the report stays
 * available after the window is gone.
 */
#include "syncui/report/SyncReportController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/KestrinError.h"
#include "base/qt/ErrorObject.h"
#include "syncui/report/SyncReport.h"
#include "syncui/report/SyncReportWindow.h"
#include "ui_SyncReportController.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace syncui {

SyncReportController::SyncReportController(const SyncLocationKinds& locations, QObject* parent)
    : QObject(parent), m_locations(locations)
{}

SyncReportController::~SyncReportController() { delete m_window; }

// A host named box at 14:05:09 on 2 March 2024 gives "Sync Report (box) 20240302-140509.txt".
QString SyncReportController::suggestedFileName()
{
    const QString host = QSysInfo::machineHostName();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(AppSeams::clock().now());
    return QStringLiteral("Sync Report (") + (host.isEmpty() ? QStringLiteral("No Name") : host) +
           QStringLiteral(") ") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt");
}

void SyncReportController::showSyncReportWindowWithOpenWallet(const QString& walletPath,
                                                              const QList<QUrl>& recentWallets)
{
    if (!m_window) {
        m_window = new SyncReportWindow;
        m_window->setObjectName(QStringLiteral("syncReportWindow"));
        Ui::SyncReportController& ui = m_window->ui();
        connect(ui.saveButton, &QPushButton::clicked, this, &SyncReportController::saveReport);
        connect(ui.closeButton, &QPushButton::clicked, m_window, &QDialog::accept);
    }
    // The busy state comes before the start: set after a report that finished at once, it would
    // leave the window locked.
    m_window->showGenerating();
    // The running queries keep the report alive, possibly longer than this controller; the guarded
    // pointer then drops the late result.
    const QPointer<SyncReportController> self(this);
    SyncReport::create(m_locations)->generate(walletPath, recentWallets, [self](const GenerateReportResult& result) {
        if (self)
            self->reportGenerated(result);
    });
    AppSeams::modalRunner().runModal(*m_window);
    // Deleting the window also nulls the QPointer, which is what the checks for a window rely on.
    delete m_window;
}

void SyncReportController::reportGenerated(const GenerateReportResult& result)
{
    m_report = result.report;
    if (!result.succeeded()) {
        Alert alert;
        alert.messageText = tr("Error accessing cloud account(s)");
        alert.informativeText = result.errorMessage;
        alert.buttons = QStringList{tr("Ok")};
        alert.parentWindow = m_window;
        alert.runModal();
    }
    if (m_window)
        m_window->showReport(m_report);
}

void SyncReportController::saveReport()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.fileName = suggestedFileName();
    panel.allowedFileTypes = QStringList{QStringLiteral("txt")};
    panel.parentWindow = m_window;
    const QString path = panel.run();
    if (path.isNull())
        return;
    // Written in place, as a person would expect of a plain text export.
    QFile file(path);
    const QByteArray bytes = m_report.toUtf8();
    // Comparing the count catches a short write, and the flush brings out errors of buffered data
    // while they can still be shown.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush())
        return;
    const ErrorObject error(
        CocoaErrors::cocoaErrorDomain, 512,
        {{ErrorObject::localizedDescriptionKey,
          tr("The file “%1” couldn’t be saved. %2").arg(QFileInfo(path).fileName(), file.errorString())}});
    Alert::presentError(error, m_window);
}

} // namespace syncui
