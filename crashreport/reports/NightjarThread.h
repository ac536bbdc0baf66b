#pragma once

#include "crashreport/reports/NightjarStackframe.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

// The frames of one stack, innermost first.
class NightjarStacktrace {
public:
    static constexpr size_t kMaximumReportFrames = 200;

    // Frame JSON elements, those that are no dictionary dropped.
    static NightjarStacktrace stacktraceFromJson(const std::optional<QVariantList>& json);
    // A crash report's backtrace entries with its image list, at most 200 frames.
    static NightjarStacktrace initWithTrace(const QVariantList& entries, const QVariantList& images);

    std::vector<NightjarStackframe> trace;
};

// One thread of an event: a crash report's, a live one of this process, or stored JSON.
class NightjarThread {
public:
    static constexpr int kMaximumLiveFrames = 150;

    NightjarThread(QString id, std::optional<QString> name, bool errorReportingThread, unsigned type,
                   std::optional<QString> state, std::vector<NightjarStackframe> stacktrace);

    static std::optional<NightjarThread> threadFromJson(const std::optional<QVariantMap>& json);
    static QVariantList serializeThreads(const std::vector<NightjarThread>& threads);
    // The threads of a crash report with its "binary_images".
    static std::vector<NightjarThread> threadsFromArray(const QVariantList& threads, const QVariantList& images);
    // Live capture: the calling thread with the caller's addresses (at most 150), and, with all
    // threads, every other thread of the process walked while they were stopped.
    static std::vector<NightjarThread> allThreads(bool allThreads, const QVariantList& callStackReturnAddresses);
    // The main thread's stack, or nothing when called on the main thread.
    static std::optional<NightjarThread> mainThread();

    static std::optional<QString> runStateName(int runState);
    QVariantMap toJson() const;

    bool errorReportingThread() const { return m_errorReportingThread; }
    void setErrorReportingThread(bool reporting) { m_errorReportingThread = reporting; }
    QString id;
    std::optional<QString> name;
    std::optional<QString> state;
    std::vector<NightjarStackframe> stacktrace;
    unsigned type = 0; // 0 "cocoa", anything else "reactnativejs"
    std::optional<QString> crashInfoMessage;

private:
    bool m_errorReportingThread = false;
};

// "cocoa" for 0, "reactnativejs" otherwise.
QString NightjarSerializeThreadType(unsigned type);
