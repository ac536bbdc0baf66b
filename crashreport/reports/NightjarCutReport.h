#pragma once

#include <QByteArray>
#include <QVariantMap>

#include <optional>

// A crash report the writer could not finish (a file-size limit, a full disk) ends inside some
// element. What was written up to the last complete member or element is kept and every container
// still open is closed, so that the crash it names is not lost; nullopt when not even the
// outermost object was begun.
std::optional<QByteArray> NightjarCompleteCutReport(const QByteArray& data);

// Whether the writer finished the report: it ends with the end marker the writer puts last. A
// report cut where the writer flushes ends with a closing brace too, and is still cut.
bool NightjarReportHasEndMarker(const QByteArray& data);

// A report the writer did not finish (no end marker), completed, when what it kept names the crash
// (`crash`.`error`.`type`); nullopt otherwise.
std::optional<QVariantMap> NightjarCutReportNamingItsCrash(const QByteArray& data);

// A report file's text without the NUL bytes after it: reserved room the report did not fill.
QByteArray NightjarWithoutUnfilledRoom(QByteArray data);
