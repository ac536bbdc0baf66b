#pragma once

#include "crashreport/model/NightjarApp.h"
#include "crashreport/model/NightjarBreadcrumb.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarDevice.h"
#include "crashreport/model/NightjarFeatureFlagStore.h"
#include "crashreport/model/NightjarMetadata.h"
#include "crashreport/model/NightjarSession.h"
#include "crashreport/model/NightjarUser.h"
#include "crashreport/reports/NightjarError.h"
#include "crashreport/reports/NightjarHandledState.h"
#include "crashreport/reports/NightjarThread.h"

#include <QStringList>
#include <QVariantMap>

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One error report: what went wrong, where, in which circumstances and how grave it is. Built by
// the notify pipeline, read back from a stored event, or made from a crash report; it turns itself
// into the event JSON the service receives. Not shared between threads while it changes.
class NightjarEvent {
public:
    NightjarEvent(NightjarAppWithState app, NightjarDeviceWithState device, NightjarHandledState handledState,
                  std::optional<NightjarUser> user, const NightjarMetadata& metadata,
                  std::vector<NightjarBreadcrumb> breadcrumbs, std::vector<NightjarError> errors,
                  std::vector<NightjarThread> threads, const std::optional<NightjarSession>& session);
    NightjarEvent(NightjarEvent&&) = default;
    NightjarEvent& operator=(NightjarEvent&&) = default;

    // A stored event JSON; values of the wrong type are skipped.
    static NightjarEvent initWithJson(const QVariantMap& json);
    // A fixed-up crash report; nothing for an empty report, one of a process that ran out of
    // memory, or a stored event under "user.event" that is no dictionary.
    static std::optional<NightjarEvent> initWithCrashReport(const QVariantMap& report);

    // The event JSON without "apiKey" and "payloadVersion" (the request adds them).
    QVariantMap toJsonWithRedactedKeys(const std::vector<NightjarClassMatcher>& redactedKeys) const;
    static bool shouldRedactKey(const QString& key, const std::vector<NightjarClassMatcher>& redactedKeys);
    // The value, "[REDACTED]" under a redacted key; dictionaries, and dictionaries inside lists,
    // are walked.
    static QVariant redactedValue(const QVariant& value, const QString& key,
                                  const std::vector<NightjarClassMatcher>& redactedKeys);

    // Size reduction of a payload that is too large: the oldest breadcrumbs go first, then long
    // strings are cut. Both record what they did in "usage" when the event has one.
    void trimBreadcrumbs(uint64_t bytes);
    void truncateStrings(uint64_t maxLength);
    // The error and thread types of the payload and of its frames, for the request's header.
    QStringList stacktraceTypes() const;
    bool isReleaseStageEnabled() const;
    void symbolicateIfNeeded();
    // Replaces the first error's stack trace with the frames and its type with the type.
    void attachCustomStacktrace(const QVariantList& frames, const QString& type);

    const std::optional<QString>& apiKey() const { return m_apiKey; }
    // Only a valid key (32 hexadecimal digits) is taken.
    void setApiKey(const QString& key);
    const NightjarAppWithState& app() const { return m_app; }
    NightjarAppWithState& app() { return m_app; }
    const NightjarDeviceWithState& device() const { return m_device; }
    NightjarDeviceWithState& device() { return m_device; }
    const std::optional<NightjarUser>& user() const { return m_user; }
    void setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                 const std::optional<QString>& name);
    void setUser(const NightjarUser& user) { m_user = user; }
    NightjarMetadata& metadata() { return *m_metadata; }
    const NightjarMetadata& metadata() const { return *m_metadata; }

    unsigned severity() const { return handledState.currentSeverity; }
    void setSeverity(unsigned severity) { handledState.currentSeverity = severity; }
    bool unhandled() const { return handledState.unhandled; }
    void setUnhandled(bool unhandled) { handledState.unhandled = unhandled; }
    void notifyUnhandledOverridden() { handledState.unhandledOverridden = true; }
    QList<NightjarFeatureFlag> featureFlags() const { return featureFlagStore.allFlags(); }

    std::optional<QString> context;
    std::vector<NightjarError> errors;
    std::optional<QString> groupingHash;
    std::vector<NightjarBreadcrumb> breadcrumbs; // oldest first
    std::vector<NightjarThread> threads;
    std::any originalError; // never serialised
    std::optional<QString> codeBundleId;
    std::optional<QVariantMap> customException;
    uint64_t depth = 0;
    std::optional<QString> deviceAppHash;
    QStringList enabledReleaseStages;
    NightjarHandledState handledState;
    std::optional<QString> releaseStage;
    std::optional<NightjarSession> session;
    std::optional<QVariantMap> usage;
    NightjarFeatureFlagStore featureFlagStore;

private:
    static std::optional<NightjarEvent> initWithReportUserEvent(const QVariantMap& report);
    static NightjarEvent initWithReportSections(QVariantMap report);
    // Each section a dictionary (others replaced by an error note) with redacted values.
    QVariantMap sanitisedMetadata(const std::vector<NightjarClassMatcher>& redactedKeys) const;
    // Merges the figures into "usage"."system", the values already there winning.
    void recordUsage(const QVariantMap& system);

    std::optional<QString> m_apiKey;
    NightjarAppWithState m_app;
    NightjarDeviceWithState m_device;
    std::optional<NightjarUser> m_user;
    // Its own copy; a unique pointer since the store holds a lock.
    std::unique_ptr<NightjarMetadata> m_metadata;
};
