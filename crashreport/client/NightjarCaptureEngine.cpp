#include "crashreport/client/NightjarCaptureEngine.h"

#include "base/qt/NotificationCenter.h"
#include "crashreport/capture/CaptureEngine.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/MonotonicClock.h"
#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/capture/ReportSpace.h"
#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/reports/NightjarCutReport.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarLog.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

bool gInstalled = false;
std::vector<ObservationToken> gObservations;

QString crashStateFileName(const NightjarBundleInfo& application)
{
    return (application.name.isEmpty() ? nightjarProcessName() : application.name) + QStringLiteral("-CrashState.json");
}

// Crash reports the writer did not finish (empty: the crash found no room for it; or cut short)
// that no start has counted yet: each is the last run's crash, whatever the crash-state file says.
// The crash may have found that file impossible to rewrite (a full disk that copies on write, an
// overlay whose upper layer is full, a file another user owns), and it then still says what the
// run's start wrote. Such a report stays until it is sent, for days or longer: the start that
// counts it makes it read-only, so that no later start counts it again. The mark needs no room on
// a full disk and no clock: times would mislead where the clock was set back, or where a file
// system keeps whole seconds and the next start comes within the second of the crash.
bool countUnfinishedCrashReports(const QString& reportsDirectory)
{
    bool found = false;
    const QDir directory(reportsDirectory);
    for (const QString& name : directory.entryList({QStringLiteral("CrashReport-*.json")}, QDir::Files)) {
        const QString path = directory.filePath(name);
        const QByteArray localPath = QFile::encodeName(path);
        struct stat status {};
        if (lstat(localPath.constData(), &status) != 0 || !S_ISREG(status.st_mode) || !(status.st_mode & S_IWUSR))
            continue;
        QFile report(path);
        if (!report.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = NightjarWithoutUnfilledRoom(report.readAll());
        if (!data.isEmpty() && (NightjarReportHasEndMarker(data) || NightjarJSONDictionaryFromData(data)))
            continue;
        found = true;
        chmod(localPath.constData(), status.st_mode & 07555);
    }
    return found;
}

void readCrashStateFile(const QString& path, nightjar::CrashState* state)
{
    if (path.isEmpty()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Invalid path: %1").arg(path));
        return;
    }
    // Left empty by a run whose crash state could not get its blocks; its report's mark is what
    // tells whether it crashed.
    if (const QFileInfo file(path); file.exists() && file.size() == 0) {
        nightjarLog(NightjarLogLevel::Warn,
                    QStringLiteral("The last run could not keep its crash state in %1").arg(path));
        return;
    }
    NightjarOptionalError error;
    const std::optional<QVariantMap> file = NightjarJSONDictionaryFromFile(path, &error);
    if (!file) {
        const bool missing =
            error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
        if (error && !missing) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("%1: Could not load file: %2").arg(path, error->localizedDescription()));
        }
        return;
    }
    const QVariant version = file->value(QStringLiteral("version"));
    if (version.typeId() == QMetaType::Bool || version.toLongLong() != 1 || !version.canConvert<qlonglong>()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Version mismatch"));
        return;
    }
    state->crashedLastLaunch = file->value(QStringLiteral("crashedLastLaunch")).toBool();
    state->lastLaunchReportError = file->value(QStringLiteral("reportError")).toInt();
}

void writeCrashStateFile()
{
    const int error = nightjar::writeCrashStateFile();
    const QString path = QString::fromUtf8(nightjar::crashStatePath());
    if (error < 0) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not open file %1 for writing: %2")
                                                 .arg(path, QString::fromLocal8Bit(strerror(-error))));
    } else if (error > 0) {
        nightjarLog(NightjarLogLevel::Error,
                    QStringLiteral("%1: %2").arg(path, QString::fromUtf8(nightjar::jsonStringForError(error))));
    }
}

void initialiseCrashState(const QString& statePath, const QString& reportsDirectory)
{
    nightjar::setCrashStatePath(statePath.toUtf8().constData());
    nightjar::CrashState* state = nightjar::captureGetAppState();
    const uint64_t now = nightjar::monotonicTicks();
    state->activeDurationSinceLaunch = 0;
    state->backgroundDurationSinceLaunch = 0;
    state->crashedLastLaunch = false;
    state->crashedThisLaunch = false;
    state->reportError = 0;
    state->lastLaunchReportError = 0;
    readCrashStateFile(statePath, state);
    // The reports are marked whatever the crash state says.
    state->crashedLastLaunch = countUnfinishedCrashReports(reportsDirectory) || state->crashedLastLaunch;
    state->appLaunchTime = now;
    state->lastTransitionTime = now;
    state->applicationIsInForeground = nightjarRunContext ? nightjarRunContext->isForeground : true;
    if (const int error = nightjar::reserveCrashStateFile()) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Could not keep the crash state in %1: %2")
                                                .arg(statePath, QString::fromLocal8Bit(strerror(error))));
        return;
    }
    writeCrashStateFile();
}

QByteArray reportPath(const QString& directory, const char* kind, const QString& crashID)
{
    return QStringLiteral("%1/%2-%3.json").arg(directory, QLatin1String(kind), crashID).toUtf8();
}

void reserveReportSpace(const QString& directory, const QString& crashID)
{
    const QByteArray path = QStringLiteral("%1/ReportSpace-%2.reserve").arg(directory, crashID).toUtf8();
    const int error = nightjar::reserveReportSpace(directory.toUtf8().constData(), path.constData());
    if (error != 0) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Could not reserve room for a crash report in %1: %2")
                                                .arg(directory, QString::fromLocal8Bit(strerror(error))));
    }
}

} // namespace

NightjarCaptureEngine& NightjarCaptureEngine::shared()
{
    static NightjarCaptureEngine* nightjar = new NightjarCaptureEngine;
    return *nightjar;
}

NightjarCaptureEngine::NightjarCaptureEngine() { nightjar::captureInitDefaultTypes(); }

uint32_t captureSetHandledTypes(uint32_t mask)
{
    nightjar::captureGetContext()->handledCrashTypes = mask;
    if (!gInstalled)
        return mask;
    nightjar::uninstallGuards(~mask & nightjar::CrashTypeAll);
    return mask ? nightjar::installGuards(mask) : 0;
}

uint32_t NightjarCaptureEngine::install(uint32_t mask, const QString& reportsDirectory,
                                        const NightjarBundleInfo& application)
{
    const QString crashID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray crashReport = reportPath(reportsDirectory, "CrashReport", crashID);
    const QByteArray recrashReport = reportPath(reportsDirectory, "RecrashReport", crashID);
    const QString statePath = reportsDirectory + QLatin1Char('/') + crashStateFileName(application);
    // A later install only re-arms the guards for its mask; the crash ID and paths stay.
    if (gInstalled) {
        captureSetHandledTypes(mask);
        return mask;
    }
    uint32_t result = captureSetHandledTypes(mask);
    {
        nightjar::CrashContext* context = nightjar::captureGetContext();
        nightjar::captureSetContextText(&context->crashReportPath, crashReport.constData());
        nightjar::captureSetContextText(&context->recrashReportPath, recrashReport.constData());
        nightjar::captureSetContextText(&context->crashID, crashID.toUtf8().constData());
        initialiseCrashState(statePath, reportsDirectory);
        reserveReportSpace(reportsDirectory, crashID);
        gInstalled = true;
        result = captureSetHandledTypes(context->handledCrashTypes);
        char* systemInfo = NightjarSystemInfo::systemInfoJSONForCrashContext(application);
        nightjar::captureSetContextText(&context->systemInfo, systemInfo);
        free(systemInfo);
        nightjar::captureSetContextText(&context->processName, nightjarProcessName().toUtf8().constData());

        NotificationCenter& center = NotificationCenter::defaultCenter();
        gObservations.push_back(center.addObserver(QStringLiteral("NSApplicationDidResignActiveNotification"), nullptr,
                                                   [this](const Notification&) { applicationDidEnterBackground(); }));
        gObservations.push_back(center.addObserver(QStringLiteral("NSApplicationDidBecomeActiveNotification"), nullptr,
                                                   [this](const Notification&) { applicationWillEnterForeground(); }));
    }
    return result;
}

void NightjarCaptureEngine::applicationDidBecomeActive() { nightjar::captureUpdateForegroundState(true); }
void NightjarCaptureEngine::applicationWillResignActive() { nightjar::captureUpdateForegroundState(true); }
void NightjarCaptureEngine::applicationWillEnterForeground() { nightjar::captureUpdateForegroundState(true); }
void NightjarCaptureEngine::applicationDidEnterBackground() { nightjar::captureUpdateForegroundState(false); }
