#pragma once

#include "crashreport/reports/NightjarThread.h"

#include <QDateTime>
#include <QMetaObject>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

class NightjarConfiguration;
struct NightjarBundleInfo;

// Told of the main thread's hangs, on the watchdog thread.
class NightjarAppHangDetectorDelegate {
public:
    virtual ~NightjarAppHangDetectorDelegate() = default;
    virtual const NightjarConfiguration& configuration() const = 0;
    // The application the system information of a hang describes.
    virtual const NightjarBundleInfo& application() const = 0;
    virtual void appHangDetected(const QDateTime& date, const std::vector<NightjarThread>& threads,
                                 const QVariantMap& systemInfo) = 0;
    virtual void appHangEnded() = 0;
};

// Notices when the main thread spends longer than the threshold on one pass of its event loop.
// A pass starts with the first event the main thread delivers after waiting (or the dispatcher's
// "awake") and ends when its loop is about to wait again ("aboutToBlock"); a watchdog thread waits
// on two semaphores that these release.
class NightjarAppHangDetector {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit NightjarAppHangDetector(Clock clock = {});
    // Ends the watchdog (the program's detector lives as long as the process).
    ~NightjarAppHangDetector();

    // On the main thread. The delegate must outlive the detector.
    void startWithDelegate(NightjarAppHangDetectorDelegate* delegate);
    bool isRunning() const { return m_thread.joinable(); }
    // On the main thread, for each event it delivers.
    void eventDelivered();

    // appHangThresholdMillis in seconds; the "fatal hangs only" value watches with 2 seconds.
    static double thresholdSeconds(uint64_t appHangThresholdMillis);

private:
    std::chrono::steady_clock::time_point now() const;
    void passStarted();
    void stop();
    void passFinished();
    void watch();

    Clock m_clock;
    NightjarAppHangDetectorDelegate* m_delegate = nullptr;
    bool m_started = false;
    std::atomic<bool> m_shouldStop = false;
    std::chrono::nanoseconds m_threshold{0};
    std::atomic<std::chrono::steady_clock::time_point::rep> m_deadline{0};
    bool m_processing = false; // main thread only
    std::counting_semaphore<> m_processingStarted{0};
    std::counting_semaphore<> m_processingFinished{0};
    std::vector<QMetaObject::Connection> m_connections;
    std::thread m_thread;
};
