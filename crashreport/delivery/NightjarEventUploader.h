#pragma once

#include "crashreport/delivery/NightjarEventUploadOperation.h"
#include "crashreport/delivery/NightjarOperationQueue.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarNotifier.h"

#include <QDateTime>

#include <functional>
#include <memory>

class NightjarFileLocations;

// Delivers events to the notify endpoint: those handed over in memory, stored event files and
// crash reports. Scans run on "com.nightjar.event-scanner", uploads one at a time on
// "com.nightjar.event-uploader".
class NightjarEventUploader : public NightjarEventUploadOperationDelegate {
public:
    using Clock = std::function<QDateTime()>;

    NightjarEventUploader(const NightjarConfiguration& configuration, NightjarNotifier notifier,
                          std::shared_ptr<const NightjarFileLocations> locations, Clock clock = {});
    // Cancels what waits; the queues end before the rest of the uploader.
    ~NightjarEventUploader() override;

    const NightjarConfiguration& configuration() const override { return m_configuration; }
    const NightjarNotifier& notifier() const override { return m_notifier; }
    QDateTime now() const override;

    // Symbolicated and written to the events folder for a later attempt.
    void storeEvent(NightjarEvent& event);
    void storeEventPayload(const QVariantMap& payload) override;
    void uploadEvent(NightjarEvent event, std::function<void()> completion = {});
    void uploadCrashReportWithFile(const QString& path, std::function<void()> completion = {});
    void uploadStoredEvents();
    void uploadStoredEventsAfterDelay(double seconds);
    // Sends the newest stored file (used for a launch crash, whose report is the newest).
    void uploadLatestStoredEvent(std::function<void()> completion);

    // Waits until no scan and no upload waits or runs (for tests and orderly ends).
    bool waitUntilIdle(int timeoutMilliseconds = 30000);

private:
    struct StoredFile {
        QString path;
        std::optional<QDateTime> created;
    };

    void scan();
    void processRecrashReports();
    std::vector<StoredFile> sortedFiles() const;
    void deleteExcessFiles(std::vector<StoredFile>& files) const;
    bool isQueued(const QString& path) const;
    std::shared_ptr<NightjarEventUploadFileOperation> operationForFile(const QString& path);

    NightjarConfiguration m_configuration;
    NightjarNotifier m_notifier;
    std::shared_ptr<const NightjarFileLocations> m_locations;
    Clock m_clock;
    // Last, so that they end first: their operations point at this uploader.
    NightjarOperationQueue m_uploadQueue{QStringLiteral("com.nightjar.event-uploader")};
    NightjarOperationQueue m_scanQueue{QStringLiteral("com.nightjar.event-scanner")};
};
