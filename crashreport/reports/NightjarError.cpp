/*
 * Builds an event's error from a crash report or from event JSON, and writes it back as a
 * dictionary with the keys errorFromJson reads. The kind is held as text rather than as a number,
 * so a kind this code does not know survives being read and written again. A crash report gives
 * class and message first; updateWithCrashInfoMessage can then replace them with the more exact
 * words of an assertion.
 */
#include "crashreport/reports/NightjarError.h"

#include "crashreport/reports/NightjarCrashDoctor.h"
#include "crashreport/support/NightjarDemangle.h"

#include <QRegularExpression>

namespace {

QString typeText(int type)
{
    switch (type) {
    case ErrorTypeC: return QStringLiteral("c");
    case ErrorTypeReactNativeJs: return QStringLiteral("reactnativejs");
    default: return QStringLiteral("cocoa");
    }
}

// A missing member or one of another kind gives an empty map, so calls can be nested without
// checks.
QVariantMap member(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toMap(); }

// The assertion forms of crash-information messages, compiled once.
const std::vector<QRegularExpression>& crashInfoPatterns()
{
    // Each pattern has exactly three groups: 1 is the class, 3 the message, 2 just wraps the
    // optional part. The forms with "file ..., line N" stand before the general form of the same
    // spelling, which would match too and leave the file and line in the message. All of them need
    // the newline at the end.
    static const std::vector<QRegularExpression> patterns = {
        QRegularExpression(
            QStringLiteral("^(assertion failed|fatal error|precondition failed): ((.+): )?file .+, line \\d+\n$")),
        QRegularExpression(QStringLiteral("^(assertion failed|fatal error|precondition failed): ((.+))?\n$")),
        QRegularExpression(
            QStringLiteral("^(Assertion failed|Fatal error|Precondition failed): ((.+): )?file .+, line \\d+\n$")),
        QRegularExpression(QStringLiteral("^(Assertion failed|Fatal error|Precondition failed): ((.+))?\n$")),
        QRegularExpression(QStringLiteral("^.+:\\d+: (Assertion failed|Fatal error|Precondition failed)(: (.+))?\n$")),
    };
    return patterns;
}

} // namespace

QString NightjarParseErrorClass(const QVariantMap& error, const QString& type)
{
    QString name;
    if (type == QStringLiteral("cpp_exception")) {
        // The report keeps the type's mangled name; events name it as handled errors do.
        name = nightjarDemangledTypeName(member(error, "cpp_exception").value(QStringLiteral("name")).toString());
    } else if (type == QStringLiteral("signal") || type == QStringLiteral("nsexception")) {
        // For these two the type is also the member's key; "user" below differs, its member being
        // "user_reported". The temporary UTF-8 bytes live until the end of the statement, long
        // enough for the lookup.
        name = member(error, type.toUtf8().constData()).value(QStringLiteral("name")).toString();
    } else if (type == QStringLiteral("mach")) {
        name = member(error, "mach").value(QStringLiteral("exception_name")).toString();
    } else if (type == QStringLiteral("user")) {
        name = member(error, "user_reported").value(QStringLiteral("name")).toString();
    }
    return name.isEmpty() ? QStringLiteral("Exception") : name;
}

NightjarError::NightjarError(QString errorClassText, QString message, int errorType,
                             std::vector<NightjarStackframe> frames)
    : errorClass(std::move(errorClassText)), errorMessage(std::move(message)), stacktrace(std::move(frames)),
      m_typeString(typeText(errorType))
{}

// Text that is neither of the two known kinds reads as Cocoa. Passing this result to setType would
// therefore overwrite an unknown kind with "cocoa".
int NightjarError::type() const
{
    if (m_typeString == QStringLiteral("c"))
        return ErrorTypeC;
    if (m_typeString == QStringLiteral("reactnativejs"))
        return ErrorTypeReactNativeJs;
    return ErrorTypeCocoa;
}

void NightjarError::setType(int errorType) { m_typeString = typeText(errorType); }

NightjarError NightjarError::initWithCrashReport(const QVariantMap& report,
                                                 const std::vector<NightjarStackframe>& frames)
{
    const QVariantMap error = member(member(report, "crash"), "error");
    const QString type = error.value(QStringLiteral("type")).toString();
    const QVariant reason = error.value(QStringLiteral("reason"));
    QString message = reason.typeId() == QMetaType::QString ? reason.toString() : QString();
    // The diagnosis replaces the reason of a Mach crash and fills in for a reason that is not
    // text. When there is no diagnosis, a Mach crash keeps its reason, and a crash without one
    // keeps an empty message. Other types with a text reason, even an empty one, are not
    // diagnosed.
    if (type == QStringLiteral("mach") || reason.typeId() != QMetaType::QString) {
        if (const std::optional<QString> diagnosis = NightjarCrashDoctor::diagnose(report))
            message = *diagnosis;
    }
    const bool outOfMemory = member(member(report, "user"), "state").value(QStringLiteral("didOOM")).toBool();
    return NightjarError(NightjarParseErrorClass(error, type), message, ErrorTypeCocoa,
                         outOfMemory ? std::vector<NightjarStackframe>() : frames);
}

NightjarError NightjarError::errorFromJson(const QVariantMap& json)
{
    std::vector<NightjarStackframe> frames;
    const QVariant trace = json.value(QStringLiteral("stacktrace"));
    if (trace.typeId() == QMetaType::QVariantList) {
        // Entries that are not dictionaries are skipped and the rest keep their order, so one bad
        // frame does not cost the whole trace.
        for (const QVariant& frame : trace.toList()) {
            if (frame.typeId() == QMetaType::QVariantMap)
                frames.push_back(NightjarStackframe::frameFromJson(frame.toMap()));
        }
    }
    auto text = [&json](const char* key) {
        const QVariant value = json.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    NightjarError error(text("errorClass"), text("message"), ErrorTypeCocoa, std::move(frames));
    const QString type = text("type");
    // Set directly, because setType takes a number and could not carry an unknown kind. A missing
    // or empty type leaves "cocoa" from the constructor.
    if (!type.isEmpty())
        error.m_typeString = type;
    return error;
}

void NightjarError::updateWithCrashInfoMessage(const QString& crashInfoMessage)
{
    for (const QRegularExpression& pattern : crashInfoPatterns()) {
        const QRegularExpressionMatch match = pattern.match(crashInfoMessage);
        if (!match.hasMatch() || pattern.captureCount() != 3)
            continue;
        if (match.hasCaptured(1))
            errorClass = match.captured(1);
        // An assertion without text of its own, such as "Fatal error: " and a newline, changes the
        // class and leaves the earlier message in place.
        if (match.hasCaptured(3))
            errorMessage = match.captured(3);
        return;
    }
    if (errorMessage.isEmpty())
        errorMessage = crashInfoMessage;
}

QVariantMap NightjarError::toDictionary() const
{
    QVariantList frames;
    for (const NightjarStackframe& frame : stacktrace)
        frames.append(frame.toDictionary());
    return {{QStringLiteral("errorClass"), errorClass},
            {QStringLiteral("message"), errorMessage},
            {QStringLiteral("type"), m_typeString},
            {QStringLiteral("stacktrace"), frames}};
}
