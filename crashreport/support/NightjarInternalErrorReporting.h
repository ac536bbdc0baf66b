#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ErrorObject;

// What the rest of the crash reporter asks of the reporter of its own failures.
class NightjarInternalErrorReporting {
public:
    virtual ~NightjarInternalErrorReporting() = default;
    virtual void reportErrorWithClass(const QString& errorClass, const QString& context, const QString& message,
                                      const QVariantMap& diagnostics) = 0;
    // An exception caught inside the reporter, with the thrower's return addresses.
    virtual void reportException(const QString& name, const QString& reason,
                                 const std::vector<uintptr_t>& callStackReturnAddresses, const QVariantMap& diagnostics,
                                 const QString& groupingHash) = 0;
    // A crash inside the crash handler: the minimal report it left.
    virtual void reportRecrash(const QVariantMap& report) = 0;
};

// The shared reporter; setting one runs the pending block with it, once.
std::shared_ptr<NightjarInternalErrorReporting> nightjarSharedInternalErrorReporter();
void nightjarSetSharedInternalErrorReporter(std::shared_ptr<NightjarInternalErrorReporting> reporter);

// Runs the block with the shared reporter at once, or keeps it (replacing any block kept
// before) until a reporter is set.
void nightjarPerformWithInternalErrorReporter(std::function<void(NightjarInternalErrorReporting&)> block);

// "<domain> <code>: <debug description, else localized description>", as reports quote errors.
QString nightjarErrorDescription(const ErrorObject& error);
