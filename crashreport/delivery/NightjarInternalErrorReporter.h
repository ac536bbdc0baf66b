#pragma once

#include "crashreport/delivery/NightjarOperationQueue.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"

#include <memory>
#include <optional>

class NightjarEvent;

// Reports the crash reporter's own failures to the service as small diagnostic events, each
// posted once from the reporter's own thread: the answer is not read, nothing is stored or retried.
class NightjarInternalErrorReporter : public NightjarInternalErrorReporting {
public:
    NightjarInternalErrorReporter(QString apiKey, QString endpoint);

    void reportErrorWithClass(const QString& errorClass, const QString& context, const QString& message,
                              const QVariantMap& diagnostics) override;
    void reportException(const QString& name, const QString& reason,
                         const std::vector<uintptr_t>& callStackReturnAddresses, const QVariantMap& diagnostics,
                         const QString& groupingHash) override;
    // Only a "minimal" report (the crash handler's own) is reported.
    void reportRecrash(const QVariantMap& report) override;

    // The diagnostic event: empty app and user; a device without an identifier, since no device
    // identifier leaves the machine; the diagnostics and the API key under "NightjarDiagnostics".
    NightjarEvent eventWithErrorClass(const QString& errorClass, const QString& message,
                                      const std::optional<QVariantMap>& diagnostics) const;
    // Waits until every post made so far has completed (for tests and orderly ends).
    bool waitUntilSent(int timeoutMilliseconds = 30000);

private:
    void send(const NightjarEvent& event);

    QString m_apiKey;
    QString m_endpoint;
    NightjarOperationQueue m_queue;
};
