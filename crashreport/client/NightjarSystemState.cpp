/*
 * Builds a nested map of facts about the running application and its device, and keeps a JSON file
 * in step with it. Construction loads what the last launch left at the path, then overwrites it
 * with this launch's state. Later changes pass through mutateLaunchState, which swaps the state
 * under the mutex and leaves the writing to the file-system queue. The mutex covers the state and
 * the crash count, not the file, and one process-wide flag merges queued writes.
 */
#include "crashreport/client/NightjarSystemState.h"

#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <QLocale>

#include <atomic>
#include <cerrno>

namespace {

// One write waits on the file-system queue at most; it writes the state as it is then.
std::atomic_flag gWritePending = ATOMIC_FLAG_INIT;

QVariantMap initialState(const NightjarConfiguration& configuration, const NightjarBundleInfo& bundle)
{
    const QVariantMap system = NightjarSystemInfo::systemInfo(bundle);
    QVariantMap app{{QStringLiteral("id"), bundle.identifier},
                    {QStringLiteral("name"), bundle.name},
                    {QStringLiteral("version"), bundle.shortVersion},
                    {QStringLiteral("bundleVersion"), bundle.version},
                    {QStringLiteral("machoUUID"), system.value(QStringLiteral("app_uuid"))},
                    {QStringLiteral("binaryArch"), system.value(QStringLiteral("binary_arch"))},
                    {QStringLiteral("type"), QStringLiteral("linux")}};
    if (configuration.releaseStage)
        app.insert(QStringLiteral("releaseStage"), *configuration.releaseStage);
    // Some keys change their meaning on the way: "os_version" is filed as osBuild and
    // "system_version" as osVersion, while "machine" becomes model and "model" becomes
    // modelNumber.
    const QVariantMap device{
        {QStringLiteral("id"), system.value(QStringLiteral("device_app_hash"))},
        {QStringLiteral("jailbroken"), system.value(QStringLiteral("jailbroken"))},
        {QStringLiteral("osBuild"), system.value(QStringLiteral("os_version"))},
        {QStringLiteral("osVersion"), system.value(QStringLiteral("system_version"))},
        {QStringLiteral("osName"), system.value(QStringLiteral("system_name"))},
        {QStringLiteral("model"), system.value(QStringLiteral("machine"))},
        {QStringLiteral("modelNumber"), system.value(QStringLiteral("model"))},
        {QStringLiteral("wordSize"), 64},
        {QStringLiteral("locale"), QLocale().name()},
        {QStringLiteral("runtimeVersions"),
         QVariantMap{{QStringLiteral("clangVersion"), system.value(QStringLiteral("clang_version")).toString()},
                     {QStringLiteral("osBuild"), system.value(QStringLiteral("os_version")).toString()}}},
        {QStringLiteral("simulator"), false},
        {QStringLiteral("totalMemory"), system.value(QStringLiteral("memory")).toMap().value(QStringLiteral("size"))}};
    QVariantMap sections{{QStringLiteral("app"), app}, {QStringLiteral("device"), NightjarSanitizeDictionary(device)}};
    return sections;
}

} // namespace

NightjarSystemState::NightjarSystemState(const NightjarConfiguration& configuration, QString persistenceFilePath,
                                         const NightjarBundleInfo& application)
    : m_persistenceFilePath(std::move(persistenceFilePath))
{
    NightjarOptionalError error;
    const std::optional<QVariantMap> last = NightjarJSONDictionaryFromFile(m_persistenceFilePath, &error);
    // Without a usable file m_lastLaunchState stays empty, so the crash count below comes out as
    // 0. A missing file (ENOENT) is accepted silently, as before a first launch; any other failure
    // is logged.
    if (last) {
        m_lastLaunchState = *last;
    } else {
        const bool missing =
            error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
        if (!missing) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("Could not load system_state.json: %1")
                            .arg(error ? nightjarErrorDescription(*error) : QStringLiteral("not a JSON object")));
        }
    }
    m_currentLaunchState = initialState(configuration, application);
    m_consecutiveLaunchCrashes = m_lastLaunchState.value(QStringLiteral("internal"))
                                     .toMap()
                                     .value(QStringLiteral("consecutiveLaunchCrashes"))
                                     .toULongLong();
    // sync waits for the write, so the attempt is over when the constructor ends. The load above
    // has to come first, since both use the same path.
    NightjarFileSystemQueue().sync([this] { write(); });
}

QVariantMap NightjarSystemState::currentLaunchState() const
{
    std::lock_guard lock(m_mutex);
    return m_currentLaunchState;
}

uint64_t NightjarSystemState::consecutiveLaunchCrashes() const
{
    std::lock_guard lock(m_mutex);
    return m_consecutiveLaunchCrashes;
}

void NightjarSystemState::setConsecutiveLaunchCrashes(uint64_t count)
{
    {
        // The lock ends before setValue, which takes the same non-recursive mutex again through
        // mutateLaunchState.
        std::lock_guard lock(m_mutex);
        m_consecutiveLaunchCrashes = count;
    }
    setValue(qulonglong(count), QStringLiteral("consecutiveLaunchCrashes"), QStringLiteral("internal"));
}

void NightjarSystemState::setCodeBundleId(const QString& codeBundleId)
{
    setValue(codeBundleId, QStringLiteral("codeBundleId"), QStringLiteral("app"));
}

void NightjarSystemState::setValue(const QVariant& value, const QString& key, const QString& section)
{
    mutateLaunchState([&](QVariantMap& state) {
        // toMap gives a copy, so the changed section must be inserted back. A section that does
        // not exist yet reads as an empty map and is created by that insert.
        QVariantMap entries = state.value(section).toMap();
        entries.insert(key, value);
        state.insert(section, entries);
    });
}

void NightjarSystemState::mutateLaunchState(const std::function<void(QVariantMap& state)>& block)
{
    {
        // The block runs with m_mutex held, so it must not call this object's locking getters or
        // setters. If it throws, the state is unchanged, because only the copy was touched.
        std::lock_guard lock(m_mutex);
        QVariantMap working = m_currentLaunchState;
        block(working);
        m_currentLaunchState = working;
    }
    // The new state is in place before the flag is tested: a write that is still pending has yet
    // to take its copy and will include this change.
    if (gWritePending.test_and_set())
        return;
    NightjarFileSystemQueue().async([this] {
        // Cleared before the state is read, so a change arriving during the write queues another
        // one. Clearing afterwards could lose a change made between the copy and the clear.
        gWritePending.clear();
        write();
    });
}

void NightjarSystemState::write() const
{
    NightjarOptionalError error;
    if (!NightjarJSONWriteToFileAtomically(currentLaunchState(), m_persistenceFilePath, &error)) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("System state cannot be written as JSON: %1")
                                                 .arg(error ? nightjarErrorDescription(*error) : QString()));
    }
}
