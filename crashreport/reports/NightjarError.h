#pragma once

#include "crashreport/reports/NightjarStackframe.h"

#include <QString>
#include <QVariantMap>

#include <vector>

enum NightjarErrorType { ErrorTypeCocoa = 0, ErrorTypeC = 1, ErrorTypeReactNativeJs = 2 };

// One error of an event: its class, message, kind and stack trace.
class NightjarError {
public:
    NightjarError(QString errorClass, QString errorMessage, int type, std::vector<NightjarStackframe> stacktrace);

    // From a crash report's "crash.error" with the crashed thread's frames (none when the report
    // says the process ran out of memory).
    static NightjarError initWithCrashReport(const QVariantMap& report,
                                             const std::vector<NightjarStackframe>& stacktrace);
    static NightjarError errorFromJson(const QVariantMap& json);

    // Class and message from an assertion's crash-information text; an otherwise empty message
    // takes the whole text.
    void updateWithCrashInfoMessage(const QString& crashInfoMessage);
    QVariantMap toDictionary() const;

    int type() const;
    void setType(int type);
    const QString& typeString() const { return m_typeString; }
    void setTypeString(const QString& type) { m_typeString = type; }

    QString errorClass;
    QString errorMessage;
    std::vector<NightjarStackframe> stacktrace;

private:
    QString m_typeString;
};

// The class of a crash report's error by its type: the name of the "cpp_exception", "signal",
// "nsexception" or "user_reported" member, or the Mach exception's name; "Exception" otherwise.
QString NightjarParseErrorClass(const QVariantMap& error, const QString& type);
