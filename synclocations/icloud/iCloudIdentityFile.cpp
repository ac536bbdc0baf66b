#include "synclocations/icloud/iCloudIdentityFile.h"

#include "synclocations/icloud/iCloudDriveFolder.h"

#include "base/PrivateFolders.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace iCloudIdentityFile {

namespace {

constexpr int kTokenBytes = 16;

bool isToken(const QByteArray& text)
{
    if (text.size() != 2 * kTokenBytes)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The token in the file; empty when it cannot be read or holds none.
QString readToken(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.read(4 * kTokenBytes).trimmed();
    return isToken(text) ? QString::fromLatin1(text).toLower() : QString();
}

bool randomToken(QByteArray& token)
{
    unsigned char bytes[kTokenBytes];
    for (size_t filled = 0; filled < sizeof bytes;) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    token = QByteArray(reinterpret_cast<const char*>(bytes), kTokenBytes).toHex();
    return true;
}

// Writes the token under a name of its own and links it to the identity name, so that of two
// computers or processes making the file at once only one wins and neither sees half a file.
void makeIdentityFile(const QString& container, const QString& path)
{
    QByteArray token;
    if (cpplib::makePrivateFolders(QFile::encodeName(container).constData()) != 0 || !randomToken(token))
        return;
    const QByteArray temporary =
        QFile::encodeName(container + QStringLiteral("/.identity-") + QString::fromLatin1(token));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written =
        ::write(fd, token.constData(), static_cast<size_t>(token.size())) == token.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (written)
        ::link(temporary.constData(), QFile::encodeName(path).constData());
    ::unlink(temporary.constData());
}

} // namespace

QString currentToken(const QString& cloudDriveFolder)
{
    if (cloudDriveFolder.isEmpty() || !QFileInfo(cloudDriveFolder).isDir())
        return {};
    const QString container = iCloudDriveFolder::containerPath(cloudDriveFolder);
    const QString path = container + QStringLiteral("/.identity");
    if (!QFileInfo::exists(path))
        makeIdentityFile(container, path);
    return readToken(path);
}

} // namespace iCloudIdentityFile
