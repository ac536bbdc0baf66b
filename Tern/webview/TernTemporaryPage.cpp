/*
 * Fills a page template with HTML and puts the result on disk beside a copy of the template's
 * files. A write builds the new folder completely before it drops the old one, and a failure
 * removes only the new one. The object remembers two paths: the private folder, which is what gets
 * deleted, and the "Tern" folder inside it, which callers see. Clearing forgets only the first, so
 * the second still names the removed folder.
 */
#include "Tern/webview/TernTemporaryPage.h"

#include "Tern/TernErrors.h"
#include "Tern/webview/TernBundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>

namespace tern {

namespace {

[[noreturn]] void fail(const QString& what)
{
    // An errno of 0 would make an error code that means success, so EIO stands in for it.
    throw std::system_error(errno ? errno : EIO, std::generic_category(), what.toStdString());
}

QString makePrivateDirectory()
{
    // mkdtemp replaces the X's in this buffer, so afterwards it holds the real path. It makes the
    // folder with mode 0700.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/TernView-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        fail(QStringLiteral("cannot make a temporary folder"));
    return QFile::decodeName(pattern);
}

// One folder inside the private one, 0700 whatever the umask; its parent is made first.
void makeFolder(const QString& path)
{
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        fail(QStringLiteral("cannot make %1").arg(path));
}

// Copies a folder (also one of the compiled-in resources) with its sub-folders into a new folder.
void copyFolder(const QString& from, const QString& to)
{
    makeFolder(to);
    // A sub-folder is visited before its contents, so it exists by the time its files are copied.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            makeFolder(target);
        } else if (!QFile::copy(source, target)) {
            fail(QStringLiteral("cannot copy %1").arg(source));
        } else {
            // Files copied from the resources come read-only.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}

} // namespace

QString TernTemporaryPage::templatePath() const
{
    const auto resources = resourceFolder(m_bundle);
    return resources ? *resources + QStringLiteral("/index.html") : QString();
}

QString TernTemporaryPage::pageText(const QString& html) const
{
    // Without a resource folder the path is empty and open fails, so this case ends in
    // std::system_error too.
    QFile file(templatePath());
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the page template %1").arg(file.fileName()));
    QString text = QString::fromUtf8(file.readAll());
    // Inserted HTML is not searched again: a "DOWN_HTML" inside it stays as text.
    return text.replace(QStringLiteral("DOWN_HTML"), html);
}

QUrl TernTemporaryPage::write(const QString& pageText)
{
    // Checked before a folder is made, so a refused bundle leaves nothing to remove.
    const auto resources = resourceFolder(m_bundle);
    if (!resources)
        throw TernError(TernErrors::nonStandardBundleFormatError);
    const QString made = makePrivateDirectory();
    try {
        const QString folder = made + QStringLiteral("/Tern");
        const QString page = folder + QStringLiteral("/index.html");
        if (!QFile::exists(page))
            copyFolder(*resources, folder);
        // Takes the place of the copied template page; QSaveFile swaps the new text in only at
        // commit.
        QSaveFile file(page);
        if (!file.open(QIODevice::WriteOnly) || file.write(pageText.toUtf8()) < 0 || !file.commit())
            fail(QStringLiteral("cannot write %1").arg(page));
        // Must come after the commit, so that a failure keeps the earlier page, and before the
        // assignment below, which would lose the old path.
        clear();
        m_madeDirectory = made;
        m_temporaryDirectory = folder;
        return QUrl::fromLocalFile(page);
    } catch (...) {
        QDir(made).removeRecursively();
        throw;
    }
}

void TernTemporaryPage::clear()
{
    // An empty path means the current directory to QDir, so without this test a second clear would
    // delete the working directory.
    if (!m_madeDirectory.isEmpty())
        QDir(m_madeDirectory).removeRecursively();
    m_madeDirectory.clear();
}

} // namespace tern
