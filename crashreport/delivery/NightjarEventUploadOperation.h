#pragma once

#include "crashreport/delivery/NightjarOperationQueue.h"
#include "crashreport/reports/NightjarEvent.h"
#include "crashreport/support/NightjarJSON.h"

#include <QDateTime>

#include <optional>

class NightjarConfiguration;
class NightjarNotifier;

// What an upload operation asks of its uploader.
class NightjarEventUploadOperationDelegate {
public:
    virtual ~NightjarEventUploadOperationDelegate() = default;
    virtual const NightjarConfiguration& configuration() const = 0;
    virtual const NightjarNotifier& notifier() const = 0;
    virtual void storeEventPayload(const QVariantMap& payload) = 0;
    // The clock that judges the age of stored files.
    virtual QDateTime now() const = 0;
};

// One attempt to deliver one event. The subclasses say where the event comes from and what
// happens to its stored copy after the attempt.
class NightjarEventUploadOperation : public NightjarOperation {
public:
    static constexpr qsizetype kMaxPayloadBytes = 1000000;

    explicit NightjarEventUploadOperation(NightjarEventUploadOperationDelegate* delegate) : m_delegate(delegate) {}

    virtual std::optional<NightjarEvent> loadEvent(NightjarOptionalError* error) = 0;
    // After a failed attempt: keep, store or drop the retry payload of the given body length.
    virtual void prepareForRetry(const QVariantMap& payload, qsizetype bodySize) = 0;
    virtual void deleteEvent() {}
    virtual QString name() const = 0;

protected:
    void start(std::function<void()> finish) override;
    NightjarEventUploadOperationDelegate* delegate() const { return m_delegate; }

private:
    void runWithDelegate(NightjarEventUploadOperationDelegate& delegate, const std::function<void()>& completion);
    void reportException(const std::exception& exception);

    NightjarEventUploadOperationDelegate* m_delegate;
};

// A stored event file of the "events" folder.
class NightjarEventUploadFileOperation : public NightjarEventUploadOperation {
public:
    NightjarEventUploadFileOperation(NightjarEventUploadOperationDelegate* delegate, QString file)
        : NightjarEventUploadOperation(delegate), m_file(std::move(file))
    {}
    const QString& file() const { return m_file; }

    std::optional<NightjarEvent> loadEvent(NightjarOptionalError* error) override;
    // Too large, or older than 60 days: the file goes; otherwise it stays for the next scan.
    void prepareForRetry(const QVariantMap& payload, qsizetype bodySize) override;
    void deleteEvent() override;
    QString name() const override;

private:
    QString m_file;
};

// A crash report of the "TalonReports" folder, turned into an event.
class NightjarEventUploadCrashReportOperation : public NightjarEventUploadFileOperation {
public:
    NightjarEventUploadCrashReportOperation(NightjarEventUploadOperationDelegate* delegate, QString file);
    std::optional<NightjarEvent> loadEvent(NightjarOptionalError* error) override;

private:
    // Tells the internal error reporter about a report that cannot be read.
    void reportBadReport(const QString& message, const NightjarOptionalError& error,
                         const std::optional<QByteArray>& data) const;
};

// An event handed over in memory: stored for a later attempt when it fails.
class NightjarEventUploadObjectOperation : public NightjarEventUploadOperation {
public:
    NightjarEventUploadObjectOperation(NightjarEventUploadOperationDelegate* delegate, NightjarEvent event);
    std::optional<NightjarEvent> loadEvent(NightjarOptionalError* error) override;
    void prepareForRetry(const QVariantMap& payload, qsizetype bodySize) override;
    QString name() const override;

private:
    std::optional<NightjarEvent> m_event;
};

// "keys" of a bad crash report: the names of the report's known sections that stand, as JSON
// member names, in the text before the parser's fault offset.
QStringList NightjarCrashReportKeysBefore(const QByteArray& data, qsizetype offset);
