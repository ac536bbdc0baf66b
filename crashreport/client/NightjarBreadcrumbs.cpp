#include "crashreport/client/NightjarBreadcrumbs.h"

#include "crashreport/capture/BreadcrumbBuffer.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPosixError.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

namespace {

// Guards the list's tail and every store's file numbering.
std::mutex gBreadcrumbsMutex;
nightjar::BreadcrumbNode* gTail = nullptr;

std::vector<NightjarBreadcrumb> breadcrumbsInList()
{
    std::vector<NightjarBreadcrumb> list;
    std::lock_guard lock(gBreadcrumbsMutex);
    for (nightjar::BreadcrumbNode* node = nightjar::breadcrumbHead().load(); node; node = node->next.load()) {
        NightjarOptionalError error;
        const std::optional<QVariantMap> json = NightjarJSONDictionaryFromData(QByteArray(node->json), &error);
        if (!json) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Unable to parse breadcrumb: %1")
                                                     .arg(error ? nightjarErrorDescription(*error) : QString()));
            continue;
        }
        std::optional<NightjarBreadcrumb> breadcrumb = NightjarBreadcrumb::breadcrumbFromDict(*json);
        if (!breadcrumb) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Unexpected breadcrumb payload in buffer"));
            continue;
        }
        list.push_back(std::move(*breadcrumb));
    }
    return list;
}

} // namespace

NightjarBreadcrumbs::NightjarBreadcrumbs(const NightjarConfiguration& configuration, QString breadcrumbsPath)
    : m_configuration(configuration), m_breadcrumbsPath(std::move(breadcrumbsPath)),
      m_numbering(std::make_shared<Numbering>(Numbering{0, uint32_t(configuration.maxBreadcrumbs())}))
{}

uint32_t NightjarBreadcrumbs::nextFileNumber() const
{
    std::lock_guard lock(gBreadcrumbsMutex);
    return m_numbering->next;
}

uint32_t NightjarBreadcrumbs::maxBreadcrumbs() const
{
    std::lock_guard lock(gBreadcrumbsMutex);
    return m_numbering->max;
}

void NightjarBreadcrumbs::setMaxBreadcrumbs(uint32_t max)
{
    std::lock_guard lock(gBreadcrumbsMutex);
    m_numbering->max = max;
}

void NightjarBreadcrumbs::addBreadcrumb(NightjarBreadcrumb breadcrumb)
{
    if (maxBreadcrumbs() == 0 || !breadcrumb.isValid())
        return;
    for (const NightjarConfiguration::OnBreadcrumbBlock& block : m_configuration.onBreadcrumbBlocks()) {
        try {
            if (!block(breadcrumb))
                return;
        } catch (const std::exception& exception) {
            nightjarLog(
                NightjarLogLevel::Error,
                QStringLiteral("Error from onBreadcrumb callback: %1").arg(QString::fromUtf8(exception.what())));
        } catch (...) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Error from onBreadcrumb callback: unknown exception"));
        }
    }
    NightjarOptionalError error;
    const std::optional<QVariantMap> form = breadcrumb.objectValue();
    const std::optional<QByteArray> data = form ? NightjarJSONDataFromObject(*form, &error) : std::nullopt;
    if (!data) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Unable to serialize breadcrumb: %1")
                                                 .arg(error ? nightjarErrorDescription(*error) : QString()));
        return;
    }
    nightjar::BreadcrumbNode* node = nightjar::newBreadcrumbNode(data->constData(), size_t(data->size()));
    if (!node)
        return;

    uint32_t number = 0;
    bool full = false;
    nightjar::BreadcrumbNode* dropped = nullptr;
    {
        std::lock_guard lock(gBreadcrumbsMutex);
        number = m_numbering->next;
        full = number >= m_numbering->max;
        m_numbering->next = number + 1;
        if (gTail)
            gTail->next.store(node);
        else
            nightjar::breadcrumbHead().exchange(node);
        gTail = node;
        if (full) {
            nightjar::BreadcrumbNode* head = nightjar::breadcrumbHead().load();
            dropped = nightjar::breadcrumbHead().exchange(head->next.load());
            // The crash-time writer may be walking the old head.
            while (nightjar::breadcrumbCrashWriting().load())
                std::this_thread::yield();
        }
    }
    nightjar::freeBreadcrumbNode(dropped);

    NightjarFileSystemQueue().async([numbering = m_numbering, path = m_breadcrumbsPath, number, full, bytes = *data] {
        uint32_t next = 0;
        uint32_t max = 0;
        {
            std::lock_guard lock(gBreadcrumbsMutex);
            next = numbering->next;
            max = numbering->max;
        }
        const auto fileFor = [&path](uint32_t n) { return path + QStringLiteral("/%1.json").arg(n); };
        // Newer breadcrumbs may have pushed this one out already: then it is not written, but the
        // file it pushed out still goes.
        if (next <= max || number >= next - max) {
            QFile file(fileFor(number));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                file.write(bytes) != bytes.size()) {
                nightjarLog(NightjarLogLevel::Error,
                            QStringLiteral("Unable to write breadcrumb: %1").arg(file.errorString()));
            }
        }
        if (full) {
            const QString old = fileFor(number - max);
            if (::remove(old.toLocal8Bit().constData()) != 0 && errno != ENOENT) {
                nightjarLog(NightjarLogLevel::Error, QStringLiteral("Unable to delete old breadcrumb: %1")
                                                         .arg(nightjarErrorDescription(nightjarPosixError(errno))));
            }
        }
    });
}

std::vector<NightjarBreadcrumb> NightjarBreadcrumbs::breadcrumbs() const { return breadcrumbsInList(); }

std::vector<NightjarBreadcrumb> NightjarBreadcrumbs::breadcrumbsBeforeDate(const QDateTime& date) const
{
    std::vector<NightjarBreadcrumb> list = breadcrumbsInList();
    std::erase_if(list, [&date](NightjarBreadcrumb& breadcrumb) {
        const std::optional<QDateTime> stamp = breadcrumb.timestamp();
        return !stamp || *stamp > date;
    });
    return list;
}

std::vector<NightjarBreadcrumb> NightjarBreadcrumbs::cachedBreadcrumbs() const
{
    const QDir directory(m_breadcrumbsPath);
    if (!directory.exists()) {
        nightjarLog(
            NightjarLogLevel::Error,
            QStringLiteral("Unable to read breadcrumbs: %1").arg(nightjarErrorDescription(nightjarPosixError(ENOENT))));
        return {};
    }
    QStringList names = directory.entryList(QDir::Files | QDir::Hidden);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).completeBaseName().toLongLong() < QFileInfo(b).completeBaseName().toLongLong();
    });
    std::vector<NightjarBreadcrumb> list;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')) || QFileInfo(name).suffix() != QStringLiteral("json"))
            continue;
        NightjarOptionalError error;
        const std::optional<QVariantMap> json = NightjarJSONDictionaryFromFile(directory.filePath(name), &error);
        if (!json) {
            const bool missing =
                error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
            const bool unreadable = error && error->domain() == QStringLiteral("NSPOSIXErrorDomain");
            if (unreadable && !missing) {
                nightjarLog(NightjarLogLevel::Error,
                            QStringLiteral("Unable to read breadcrumb: %1").arg(nightjarErrorDescription(*error)));
            } else if (!unreadable) {
                nightjarLog(NightjarLogLevel::Error, QStringLiteral("Unable to parse breadcrumb: %1")
                                                         .arg(error ? nightjarErrorDescription(*error) : QString()));
            }
            continue;
        }
        std::optional<NightjarBreadcrumb> breadcrumb = NightjarBreadcrumb::breadcrumbFromDict(*json);
        if (!breadcrumb) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Unexpected breadcrumb payload in file %1").arg(name));
            continue;
        }
        list.push_back(std::move(*breadcrumb));
    }
    return list;
}

void NightjarBreadcrumbs::removeAllBreadcrumbs()
{
    nightjar::BreadcrumbNode* node = nullptr;
    {
        std::lock_guard lock(gBreadcrumbsMutex);
        node = nightjar::breadcrumbHead().exchange(nullptr);
        gTail = nullptr;
        m_numbering->next = 0;
        while (nightjar::breadcrumbCrashWriting().load())
            std::this_thread::yield();
    }
    while (node) {
        nightjar::BreadcrumbNode* next = node->next.load();
        nightjar::freeBreadcrumbNode(node);
        node = next;
    }
    NightjarFileSystemQueue().async([path = m_breadcrumbsPath] {
        QDir(path).removeRecursively();
        NightjarFileLocations::ensureDirectoryExists(path);
    });
}
