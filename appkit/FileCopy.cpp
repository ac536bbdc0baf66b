/*
 * Replaces a file's contents by way of a temporary file, and compares two files. A copy reads its
 * whole source into memory before the replacement starts, so a failed read leaves the destination
 * untouched.
 */
#include "appkit/FileCopy.h"

#include "base/ReplacementFile.h"

#include <QFile>

#include <cstring>

namespace {

// A code of 0 is described as EIO, since a failure must not be explained as success.
QString describe(int error) { return QString::fromLocal8Bit(std::strerror(error ? error : EIO)); }

} // namespace

bool writeFileReplacing(const QString& destination, const QByteArray& bytes, QString* errorText)
{
    ReplacementFile file(destination.toStdWString().c_str());
    // The && order matters: the target is replaced only after the file was opened and every byte
    // written.
    if (file.file() && file.write(bytes.constData(), size_t(bytes.size())) && file.replaceTarget())
        return true;
    if (errorText)
        *errorText = describe(file.lastError());
    return false;
}

bool copyFileReplacing(const QString& source, const QString& destination, QString* errorText)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = input.errorString();
        return false;
    }
    const QByteArray bytes = input.readAll();
    // readAll() can return a partial result after an error, so the error state is what tells a
    // short read from a complete one.
    if (input.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = input.errorString();
        return false;
    }
    return writeFileReplacing(destination, bytes, errorText);
}

bool contentsEqualAtPath(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    // With equal sizes established, the end of the first file can stand for both in the loop
    // below.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!a.atEnd()) {
        if (a.read(chunk) != b.read(chunk))
            return false;
    }
    return true;
}
