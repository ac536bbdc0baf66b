#pragma once

#include "crashreport/NJJSON.h"
#include "crashreport/NJOperationQueue.h"
#include "crashreport/NightjarEvent.h"

#include <QDateTime>

#include <optional>

class NightjarConfiguration;
class NightjarNotifier;

// What an upload operation asks of its uploader.
class NJEventUploadOperationDelegate {
public:
    virtual ~NJEventUploadOperationDelegate() = default;
    virtual const NightjarConfiguration& configuration() const = 0;
    virtual const NightjarNotifier& notifier() const = 0;
    virtual void storeEventPayload(const QVariantMap& payload) = 0;
    // The clock that judges the age of stored files.
    virtual QDateTime now() const = 0;
};

// One attempt to deliver one event. The subclasses say where the event comes from and what
// happens to its stored copy after the attempt.
class NJEventUploadOperation : public NJOperation {
public:
    static constexpr qsizetype kMaxPayloadBytes = 1000000;

    explicit NJEventUploadOperation(NJEventUploadOperationDelegate* delegate) : m_delegate(delegate) {}

    virtual std::optional<NightjarEvent> loadEvent(NJError* error) = 0;
    // After a failed attempt: keep, store or drop the retry payload of the given body length.
    virtual void prepareForRetry(const QVariantMap& payload, qsizetype bodySize) = 0;
    virtual void deleteEvent() {}
    virtual QString name() const = 0;

protected:
    void start(std::function<void()> finish) override;
    NJEventUploadOperationDelegate* delegate() const { return m_delegate; }

private:
    void runWithDelegate(NJEventUploadOperationDelegate& delegate, const std::function<void()>& completion);
    void reportException(const std::exception& exception);

    NJEventUploadOperationDelegate* m_delegate;
};

// A stored event file of the "events" folder.
class NJEventUploadFileOperation : public NJEventUploadOperation {
public:
    NJEventUploadFileOperation(NJEventUploadOperationDelegate* delegate, QString file)
        : NJEventUploadOperation(delegate), m_file(std::move(file))
    {}
    const QString& file() const { return m_file; }

    std::optional<NightjarEvent> loadEvent(NJError* error) override;
    // Too large, or older than 60 days: the file goes; otherwise it stays for the next scan.
    void prepareForRetry(const QVariantMap& payload, qsizetype bodySize) override;
    void deleteEvent() override;
    QString name() const override;

private:
    QString m_file;
};

// A crash report of the "TalonReports" folder, turned into an event.
class NJEventUploadTalonReportOperation : public NJEventUploadFileOperation {
public:
    NJEventUploadTalonReportOperation(NJEventUploadOperationDelegate* delegate, QString file);
    std::optional<NightjarEvent> loadEvent(NJError* error) override;

private:
    // Tells the internal error reporter about a report that cannot be read.
    void reportBadReport(const QString& message, const NJError& error, const std::optional<QByteArray>& data) const;
};

// An event handed over in memory: stored for a later attempt when it fails.
class NJEventUploadObjectOperation : public NJEventUploadOperation {
public:
    NJEventUploadObjectOperation(NJEventUploadOperationDelegate* delegate, NightjarEvent event);
    std::optional<NightjarEvent> loadEvent(NJError* error) override;
    void prepareForRetry(const QVariantMap& payload, qsizetype bodySize) override;
    QString name() const override;

private:
    std::optional<NightjarEvent> m_event;
};

// "keys" of a bad crash report: the names of the report's known sections that stand, as JSON
// member names, in the text before the parser's fault offset.
QStringList NJCrashReportKeysBefore(const QByteArray& data, qsizetype offset);
