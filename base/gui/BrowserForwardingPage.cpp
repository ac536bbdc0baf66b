/*
 * Writes a small HTML page that redirects to a given address and returns the page's path.
 * writeForwardingPage opens and checks the folder first, then clears out old pages, then creates
 * the new one. File operations after that go through the folder's descriptor rather than its path,
 * so they stay in the folder that was checked. Any failure on the way to a complete page gives no
 * path.
 */
#include "base/gui/BrowserForwardingPage.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kFolderName = "kestrin-pages";
constexpr const char* kPagePrefix = "page-";
constexpr const char* kPageSuffix = ".html";
constexpr time_t kPageLifetimeSeconds = 600;

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The pages' folder, open: the user's own, a real folder (not a link), closed to everyone else.
int openPageFolder(const QByteArray& path)
{
    // A folder that already exists is fine at this point; whether it may be used is decided below,
    // on the opened descriptor.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    // Ownership is tested before the mode, so a folder of another user is refused without trying
    // to change it. One of our own with mode 0755 has 055 left under the mask and is narrowed to
    // 0700.
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid() ||
        ((status.st_mode & 077) != 0 && ::fchmod(descriptor, 0700) != 0)) {
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool isPageName(const char* name)
{
    const QByteArray text(name);
    return text.startsWith(kPagePrefix) && text.endsWith(kPageSuffix);
}

void removeOldPages(int folder)
{
    // closedir also closes the descriptor its stream was made from, so the stream gets a duplicate
    // and `folder` stays open for the caller.
    DIR* entries = ::fdopendir(::dup(folder));
    if (!entries)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status {};
        // Only the user's own entries named like a page are removed, and a link is judged by
        // itself, not by its target. The comparison is strict: a page of exactly 600 seconds
        // stays, one of 601 goes.
        if (isPageName(entry->d_name) && ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_uid == ::geteuid() && now - status.st_mtime > kPageLifetimeSeconds)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

QByteArray escapedForHtml(const QByteArray& text)
{
    QByteArray escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

QByteArray pageText(const QUrl& address)
{
    // The address stands inside two quoted attributes, where a bare quote would end the value.
    // "a=1&b=2" is written as "a=1&amp;b=2", which the browser reads back as the original.
    const QByteArray target = escapedForHtml(address.toEncoded());
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           target + "\"><title>Kestrin</title></head>\n<body><p><a href=\"" + target +
           "\">Continue</a></p></body></html>\n";
}

bool writeAll(int descriptor, const QByteArray& bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        // A write may take only part of the bytes; the next round goes on from where it stopped.
        const ssize_t n = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

std::optional<QString> writeForwardingPage(const QUrl& address)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!address.isValid() || runtime.isEmpty())
        return std::nullopt;
    const QString folderPath = runtime + QLatin1Char('/') + QLatin1String(kFolderName);
    const Descriptor folder(openPageFolder(folderPath.toLocal8Bit()));
    if (folder.get() < 0)
        return std::nullopt;
    removeOldPages(folder.get());
    const QByteArray name =
        kPagePrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + kPageSuffix;
    // O_EXCL makes a name already in use an error instead of overwriting that file, and the mode
    // given at creation means the page is never open to others, not even while it is being
    // written.
    const Descriptor page(
        ::openat(folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (page.get() < 0)
        return std::nullopt;
    // A partly written page is removed at once, since its path is not returned and nobody would
    // open it.
    if (!writeAll(page.get(), pageText(address))) {
        ::unlinkat(folder.get(), name.constData(), 0);
        return std::nullopt;
    }
    return folderPath + QLatin1Char('/') + QString::fromLatin1(name);
}
