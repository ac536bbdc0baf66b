#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The JSON arguments of Dropbox's content requests, sent in the "Dropbox-API-Arg" header. A header
// carries ASCII only, so every other character is written as a \u escape (UTF-16 pairs beyond the
// basic plane).

// {"path": <path>} of a download or a metadata request.
QByteArray dropboxPathArgument(const QString& path);

// {"cursor": <cursor>} of files/list_folder/continue.
QByteArray dropboxCursorArgument(const QString& cursor);

// The upload's argument: add mode for an empty revision, else update mode with it; no renaming,
// the client-modified time, muted, no strict conflict.
QByteArray dropboxUploadArgument(const QString& path, const QString& revision, const QDateTime& clientModified);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC.
QString dropboxTimestamp(const QDateTime& time);
