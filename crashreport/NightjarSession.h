#pragma once

#include "crashreport/NightjarApp.h"
#include "crashreport/NightjarDevice.h"
#include "crashreport/NightjarUser.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// One period of use of the application with its counts of handled and unhandled events.
class NightjarSession {
public:
    NightjarSession(QString id, QDateTime startedAt, NightjarUser user, NightjarAppWithState app,
                    NightjarDeviceWithState device);
    // A copy is never stopped.
    NightjarSession(const NightjarSession& other);
    NightjarSession& operator=(const NightjarSession& other);

    // The stored and uploaded form: seven keys, always.
    QVariantMap toJson() const;
    // Nothing without an id and a readable start.
    static std::optional<NightjarSession> fromJson(const QVariantMap& json);
    void setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                 const std::optional<QString>& name);

    QString id;
    QDateTime startedAt;
    NightjarAppWithState app;
    NightjarDeviceWithState device;
    NightjarUser user;
    uint64_t handledCount = 0;
    uint64_t unhandledCount = 0;
    bool stopped = false;
};

// {"id", "startedAt", "events": {"handled", "unhandled"}} inside an event.
QVariantMap NJSessionToEventJson(const NightjarSession& session);
std::optional<NightjarSession> NJSessionFromEventJson(const QVariant& json, const NightjarAppWithState& app,
                                                      const NightjarDeviceWithState& device, const NightjarUser& user);
// The session in the run-context record (none clears it), then the record's update time.
void NJSessionUpdateRunContext(const std::optional<NightjarSession>& session);
// The previous launch's session from its run-context record.
std::optional<NightjarSession> NJSessionFromRunContext(const NightjarAppWithState& app,
                                                       const NightjarDeviceWithState& device, const NightjarUser& user);
// The session of a crash report's user section.
std::optional<NightjarSession> NJSessionFromCrashReport(const QVariantMap& report, const NightjarAppWithState& app,
                                                        const NightjarDeviceWithState& device,
                                                        const NightjarUser& user);
