#pragma once
#include <QByteArray>
#include <QString>

// Writes the bytes to a private temporary file beside the destination and renames it over the
// destination only once complete, so a failure (a full disk) never leaves a partial file under
// that name nor costs the file that was there. The error text says why it failed.
bool writeFileReplacing(const QString& destination, const QByteArray& bytes, QString* errorText);
// The same with the contents of the source file.
bool copyFileReplacing(const QString& source, const QString& destination, QString* errorText);
// Whether both files can be read and hold the same bytes.
bool contentsEqualAtPath(const QString& first, const QString& second);
