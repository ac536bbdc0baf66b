/*
 * Reads the sync log and renders its HTML as plain text under a title, or puts a status line there
 * instead.
 */
#include "syncui/report/SyncLogText.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextDocument>

namespace syncreport {

QString syncLogSection(const QString& logPath)
{
    QString text = QStringLiteral("\nSync Log:\n");
    if (logPath.isEmpty())
        return text;
    QFile file(logPath);
    if (!file.exists())
        return text + QStringLiteral("\n  No\u00A0Sync\u00A0Log\u00A0available");
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString html = file.open(QIODevice::ReadOnly) ? decoder(file.readAll()) : QString();
    // The decoder remembers invalid UTF-8, so a damaged log gives the error line rather than text
    // with replacement characters.
    if (!file.isOpen() || file.error() != QFileDevice::NoError || decoder.hasError())
        return text + QStringLiteral("\n  Error reading Sync Log");
    QTextDocument document;
    document.setHtml(html);
    // For example, "a", three line breaks and "b" become "a", a dashed line and "b".
    return text + document.toPlainText().replace(QStringLiteral("\n\n\n"), QStringLiteral("\n-----\n"));
}

} // namespace syncreport
