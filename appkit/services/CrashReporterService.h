#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <exception>

// How the crash reporter is started: the application's key and the installation's identifier
// as the user; reports are sent without a device identifier.
struct CrashReporterConfiguration {
    QString apiKey;
    QString userId; // null: no user
};

class CrashReporterService {
public:
    virtual ~CrashReporterService() = default;
    virtual void start(const CrashReporterConfiguration& configuration) = 0;
    // A handled exception.
    virtual void notify(const std::exception& exception) = 0;
    // A handled, non-fatal error.
    virtual void notifyError(const ErrorObject& error) = 0;
};
