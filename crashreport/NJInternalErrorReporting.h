#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class ErrorObject;

// What the rest of the crash reporter asks of the reporter of its own failures.
class NJInternalErrorReporting {
public:
    virtual ~NJInternalErrorReporting() = default;
    virtual void reportErrorWithClass(const QString& errorClass, const QString& context, const QString& message,
                                      const QVariantMap& diagnostics) = 0;
};

// The shared reporter; setting one runs the pending block with it, once.
std::shared_ptr<NJInternalErrorReporting> njSharedInternalErrorReporter();
void njSetSharedInternalErrorReporter(std::shared_ptr<NJInternalErrorReporting> reporter);

// Runs the block with the shared reporter at once, or keeps it (replacing any block kept
// before) until a reporter is set.
void njPerformWithInternalErrorReporter(std::function<void(NJInternalErrorReporting&)> block);

// "<domain> <code>: <debug description, else localized description>", as reports quote errors.
QString njErrorDescription(const ErrorObject& error);
