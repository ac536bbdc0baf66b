/*
 * Holds a usage session and converts it between the forms it travels in: the complete stored JSON,
 * the short form inside an event, the fixed-size run-context record and a crash report's user
 * section. Each reader demands an id and a usable start time and returns nothing otherwise, while
 * missing counts become zero. The short forms carry no app, device or user, so their readers take
 * these from the caller. Times are text in JSON, but seconds since 2001 in the record, and a crash
 * report may use either.
 */
#include "crashreport/model/NightjarSession.h"

#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"

#include <QTimeZone>

#include <cstring>

namespace {

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of the records.
constexpr qint64 kReferenceDateMilliseconds = 978307200000;

double secondsSinceReference(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceDateMilliseconds) / 1000.0;
}

// The fraction is kept to the millisecond and the rest is cut off: 0.5 becomes 978307200500 ms
// since 1970, and 1.2345 counts as 1234 ms.
QDateTime dateFromReference(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMilliseconds + qint64(seconds * 1000.0), Qt::UTC);
}

// An invalid date becomes a JSON null instead of a missing key, so the set of keys stays the same.
QVariant startText(const QDateTime& date)
{
    return date.isValid() ? QVariant(NightjarRFC3339DateTool::stringFromDate(date)) : nightjarJSONNull();
}

// A value that is present but cannot be read as a number also gives 0, because toULongLong returns
// 0 on failure.
uint64_t count(const QVariant& value) { return value.isValid() ? value.toULongLong() : 0; }

} // namespace

NightjarSession::NightjarSession(QString sessionId, QDateTime start, NightjarUser sessionUser,
                                 NightjarAppWithState sessionApp, NightjarDeviceWithState sessionDevice)
    : id(std::move(sessionId)), startedAt(std::move(start)), app(std::move(sessionApp)),
      device(std::move(sessionDevice)), user(std::move(sessionUser))
{}

// stopped is left out of the list on purpose of the declared rule and so takes its default, false.
// Declaring this constructor also removes the implicit move, so moving a session copies it and
// resets the flag as well. A new field must be added both here and in operator=.
NightjarSession::NightjarSession(const NightjarSession& other)
    : id(other.id), startedAt(other.startedAt), app(other.app), device(other.device), user(other.user),
      handledCount(other.handledCount), unhandledCount(other.unhandledCount)
{}

NightjarSession& NightjarSession::operator=(const NightjarSession& other)
{
    id = other.id;
    startedAt = other.startedAt;
    app = other.app;
    device = other.device;
    user = other.user;
    handledCount = other.handledCount;
    unhandledCount = other.unhandledCount;
    // Assignment follows the same rule as copying: even a stopped target is running again
    // afterwards.
    stopped = false;
    return *this;
}

// The stopped flag is not written, so a session read back from this form starts out as not
// stopped.
QVariantMap NightjarSession::toJson() const
{
    return {{QStringLiteral("app"), app.toDict()},
            {QStringLiteral("device"), device.toDictionary()},
            {QStringLiteral("handledCount"), qulonglong(handledCount)},
            {QStringLiteral("id"), id},
            {QStringLiteral("startedAt"), startText(startedAt)},
            {QStringLiteral("unhandledCount"), qulonglong(unhandledCount)},
            {QStringLiteral("user"), user.toJson()}};
}

std::optional<NightjarSession> NightjarSession::fromJson(const QVariantMap& json)
{
    const QVariant id = json.value(QStringLiteral("id"));
    const QDateTime start = NightjarRFC3339DateTool::dateFromString(json.value(QStringLiteral("startedAt")).toString());
    // The id must really be a string; a number is refused and not converted. An empty string
    // passes.
    if (id.typeId() != QMetaType::QString || !start.isValid())
        return std::nullopt;
    // A section that is missing or is not an object arrives at these readers as an empty map.
    NightjarSession session(id.toString(), start,
                            NightjarUser::initWithDictionary(json.value(QStringLiteral("user")).toMap()),
                            NightjarAppWithState::appFromJson(json.value(QStringLiteral("app")).toMap()),
                            NightjarDeviceWithState::deviceFromJson(json.value(QStringLiteral("device")).toMap()));
    session.handledCount = count(json.value(QStringLiteral("handledCount")));
    session.unhandledCount = count(json.value(QStringLiteral("unhandledCount")));
    return session;
}

void NightjarSession::setUser(const std::optional<QString>& userId, const std::optional<QString>& email,
                              const std::optional<QString>& name)
{
    // The order changes here: this method takes the email before the name, the constructor takes
    // the name first. Both have the same type, so the compiler would not notice a swap.
    user = NightjarUser(userId, name, email);
}

QVariantMap NightjarSessionToEventJson(const NightjarSession& session)
{
    return {{QStringLiteral("id"), session.id},
            {QStringLiteral("startedAt"), startText(session.startedAt)},
            {QStringLiteral("events"), QVariantMap{{QStringLiteral("handled"), qulonglong(session.handledCount)},
                                                   {QStringLiteral("unhandled"), qulonglong(session.unhandledCount)}}}};
}

std::optional<NightjarSession> NightjarSessionFromEventJson(const QVariant& json, const NightjarAppWithState& app,
                                                            const NightjarDeviceWithState& device,
                                                            const NightjarUser& user)
{
    // An event without a session, or with something other than an object in its place, gives
    // nothing.
    if (json.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = json.toMap();
    const QVariant id = map.value(QStringLiteral("id"));
    const QDateTime start = NightjarRFC3339DateTool::dateFromString(map.value(QStringLiteral("startedAt")).toString());
    if (id.typeId() != QMetaType::QString || !start.isValid())
        return std::nullopt;
    NightjarSession session(id.toString(), start, user, app, device);
    const QVariantMap events = map.value(QStringLiteral("events")).toMap();
    session.handledCount = count(events.value(QStringLiteral("handled")));
    session.unhandledCount = count(events.value(QStringLiteral("unhandled")));
    return session;
}

void NightjarSessionUpdateRunContext(const std::optional<NightjarSession>& session)
{
    NightjarRunContext* context = nightjarRunContext;
    if (!context)
        return;
    if (session) {
        // Ids are 36-character UUID texts; the field holds 36 bytes and the terminator.
        const QByteArray id = session->id.toUtf8().left(sizeof context->sessionId - 1);
        // The whole field is cleared first, so a shorter id leaves no tail of the longer one
        // before it and the text always ends in a zero byte.
        memset(context->sessionId, 0, sizeof context->sessionId);
        memcpy(context->sessionId, id.constData(), size_t(id.size()));
        // A start at or before the beginning of 2001 gives zero or a negative number, which
        // NightjarSessionFromRunContext later takes as no session.
        context->sessionStartTime = secondsSinceReference(session->startedAt);
        context->handledCount = session->handledCount;
        context->unhandledCount = session->unhandledCount;
    } else {
        // An empty id is the sign for no session. The counts keep their old values, but the reader
        // tests the id before it gets to them.
        memset(context->sessionId, 0, sizeof context->sessionId);
        context->sessionStartTime = 0;
    }
    NightjarRunContextUpdateTimestamp();
}

std::optional<NightjarSession> NightjarSessionFromRunContext(const NightjarAppWithState& app,
                                                             const NightjarDeviceWithState& device,
                                                             const NightjarUser& user)
{
    const NightjarRunContext* last = nightjarLastRunContext;
    // Written as a negated comparison so that NaN is rejected too, along with zero and negative
    // starts.
    if (!last || last->sessionId[0] == '\0' || !(last->sessionStartTime > 0))
        return std::nullopt;
    // strnlen stops at the end of the field, so a record without a terminator is not read beyond
    // its array.
    const QString id = QString::fromUtf8(last->sessionId, int(strnlen(last->sessionId, sizeof last->sessionId)));
    NightjarSession session(id, dateFromReference(last->sessionStartTime), user, app, device);
    session.handledCount = last->handledCount;
    session.unhandledCount = last->unhandledCount;
    return session;
}

std::optional<NightjarSession> NightjarSessionFromCrashReport(const QVariantMap& report,
                                                              const NightjarAppWithState& app,
                                                              const NightjarDeviceWithState& device,
                                                              const NightjarUser& user)
{
    const QVariantMap section = report.value(QStringLiteral("user")).toMap();
    const QVariant id = section.value(QStringLiteral("id"));
    const QVariant start = section.value(QStringLiteral("startedAt"));
    QDateTime startedAt;
    const int type = start.typeId();
    // A number is taken as seconds since 2001, so 1 means 2001-01-01 00:00:01 UTC, and text is
    // parsed as a date. With any other type startedAt stays invalid and the check below returns
    // nothing.
    if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::ULongLong ||
        type == QMetaType::Int) {
        startedAt = dateFromReference(start.toDouble());
    } else if (type == QMetaType::QString) {
        startedAt = NightjarRFC3339DateTool::dateFromString(start.toString());
    }
    if (id.typeId() != QMetaType::QString || !startedAt.isValid())
        return std::nullopt;
    NightjarSession session(id.toString(), startedAt, user, app, device);
    // The counts lie directly in the user section here, not in a nested "events" object as in an
    // event.
    session.handledCount = count(section.value(QStringLiteral("handledCount")));
    session.unhandledCount = count(section.value(QStringLiteral("unhandledCount")));
    return session;
}
