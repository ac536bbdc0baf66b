#pragma once

#include "crashreport/model/NightjarApp.h"
#include "crashreport/model/NightjarDevice.h"
#include "crashreport/model/NightjarUser.h"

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
QVariantMap NightjarSessionToEventJson(const NightjarSession& session);
std::optional<NightjarSession> NightjarSessionFromEventJson(const QVariant& json, const NightjarAppWithState& app,
                                                            const NightjarDeviceWithState& device,
                                                            const NightjarUser& user);
// The session in the run-context record (none clears it), then the record's update time.
void NightjarSessionUpdateRunContext(const std::optional<NightjarSession>& session);
// The previous launch's session from its run-context record.
std::optional<NightjarSession> NightjarSessionFromRunContext(const NightjarAppWithState& app,
                                                             const NightjarDeviceWithState& device,
                                                             const NightjarUser& user);
// The session of a crash report's user section.
std::optional<NightjarSession> NightjarSessionFromCrashReport(const QVariantMap& report,
                                                              const NightjarAppWithState& app,
                                                              const NightjarDeviceWithState& device,
                                                              const NightjarUser& user);
