#include "crashreport/NJ_Talon.h"

#include "base/qt/NotificationCenter.h"
#include "crashreport/NJJSON.h"
#include "crashreport/NJRunContextRecord.h"
#include "crashreport/NJ_TalonSystemInfo.h"
#include "crashreport/NightjarBundle.h"
#include "crashreport/NightjarLog.h"
#include "crashreport/capture/CaptureEngine.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/MonotonicClock.h"

#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool gInstalled = false;
std::vector<ObservationToken> gObservations;

QString crashStateFileName()
{
    QString name = njBundleInfo().name;
    if (name.isEmpty())
        name = njProcessName();
    return name + QStringLiteral("-CrashState.json");
}

void readCrashStateFile(const QString& path, talon::CrashState* state)
{
    if (path.isEmpty()) {
        njLog(NJLogLevel::Error, QStringLiteral("Invalid path: %1").arg(path));
        return;
    }
    NJError error;
    const std::optional<QVariantMap> file = NJJSONDictionaryFromFile(path, &error);
    if (!file) {
        const bool missing =
            error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
        if (error && !missing) {
            njLog(NJLogLevel::Error,
                  QStringLiteral("%1: Could not load file: %2").arg(path, error->localizedDescription()));
        }
        return;
    }
    const QVariant version = file->value(QStringLiteral("version"));
    if (version.typeId() == QMetaType::Bool || version.toLongLong() != 1 || !version.canConvert<qlonglong>()) {
        njLog(NJLogLevel::Error, QStringLiteral("Version mismatch"));
        return;
    }
    state->crashedLastLaunch = file->value(QStringLiteral("crashedLastLaunch")).toBool();
}

void writeCrashStateFile()
{
    const int error = talon::writeCrashStateFile();
    const QString path = QString::fromUtf8(talon::crashStatePath());
    if (error < 0) {
        njLog(NJLogLevel::Error, QStringLiteral("Could not open file %1 for writing: %2")
                                     .arg(path, QString::fromLocal8Bit(strerror(-error))));
    } else if (error > 0) {
        njLog(NJLogLevel::Error,
              QStringLiteral("%1: %2").arg(path, QString::fromUtf8(talon::jsonStringForError(error))));
    }
}

void initialiseCrashState(const QString& statePath)
{
    talon::setCrashStatePath(statePath.toUtf8().constData());
    talon::CrashState* state = talon::talonGetAppState();
    const uint64_t now = talon::monotonicTicks();
    state->activeDurationSinceLaunch = 0;
    state->backgroundDurationSinceLaunch = 0;
    state->crashedLastLaunch = false;
    state->crashedThisLaunch = false;
    readCrashStateFile(statePath, state);
    state->appLaunchTime = now;
    state->lastTransitionTime = now;
    state->applicationIsInForeground = nj_runContext ? nj_runContext->isForeground : true;
    writeCrashStateFile();
}

QByteArray reportPath(const QString& directory, const char* kind, const QString& crashID)
{
    return QStringLiteral("%1/%2-%3.json").arg(directory, QLatin1String(kind), crashID).toUtf8();
}

} // namespace

NJ_Talon& NJ_Talon::shared()
{
    static NJ_Talon* talon = new NJ_Talon;
    return *talon;
}

NJ_Talon::NJ_Talon() { talon::talonInitDefaultTypes(); }

uint32_t talonSetHandledTypes(uint32_t mask)
{
    talon::talonGetContext()->handledCrashTypes = mask;
    if (!gInstalled)
        return mask;
    talon::uninstallGuards(~mask & talon::CrashTypeAll);
    return mask ? talon::installGuards(mask) : 0;
}

uint32_t NJ_Talon::install(uint32_t mask, const QString& reportsDirectory)
{
    const QString crashID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray crashReport = reportPath(reportsDirectory, "CrashReport", crashID);
    const QByteArray recrashReport = reportPath(reportsDirectory, "RecrashReport", crashID);
    const QString statePath = reportsDirectory + QLatin1Char('/') + crashStateFileName();
    // A later install only re-arms the guards for its mask; the crash ID and paths stay.
    if (gInstalled) {
        talonSetHandledTypes(mask);
        return mask;
    }
    uint32_t result = talonSetHandledTypes(mask);
    {
        talon::CrashContext* context = talon::talonGetContext();
        talon::talonSetContextText(&context->crashReportPath, crashReport.constData());
        talon::talonSetContextText(&context->recrashReportPath, recrashReport.constData());
        talon::talonSetContextText(&context->crashID, crashID.toUtf8().constData());
        initialiseCrashState(statePath);
        gInstalled = true;
        result = talonSetHandledTypes(context->handledCrashTypes);
        char* systemInfo = NJ_TalonSystemInfo::systemInfoJSONForCrashContext();
        talon::talonSetContextText(&context->systemInfo, systemInfo);
        free(systemInfo);
        talon::talonSetContextText(&context->processName, njProcessName().toUtf8().constData());

        NotificationCenter& center = NotificationCenter::defaultCenter();
        gObservations.push_back(center.addObserver(QStringLiteral("NSApplicationDidResignActiveNotification"), nullptr,
                                                   [this](const Notification&) { applicationDidEnterBackground(); }));
        gObservations.push_back(center.addObserver(QStringLiteral("NSApplicationDidBecomeActiveNotification"), nullptr,
                                                   [this](const Notification&) { applicationWillEnterForeground(); }));
    }
    return result;
}

void NJ_Talon::applicationDidBecomeActive() { talon::talonUpdateForegroundState(true); }
void NJ_Talon::applicationWillResignActive() { talon::talonUpdateForegroundState(true); }
void NJ_Talon::applicationWillEnterForeground() { talon::talonUpdateForegroundState(true); }
void NJ_Talon::applicationDidEnterBackground() { talon::talonUpdateForegroundState(false); }
