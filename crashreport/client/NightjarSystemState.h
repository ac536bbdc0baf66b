#pragma once

#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarConfiguration.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <mutex>

// The facts of this launch in "system_state.json" ("app", "device", "internal"), and those the
// previous launch left there. Changes are coalesced: several in a row give one write of the latest
// state, on the file-system queue.
class NightjarSystemState {
public:
    // Reads the previous launch's file, then writes this launch's state of the application at once.
    NightjarSystemState(const NightjarConfiguration& configuration, QString persistenceFilePath,
                        const NightjarBundleInfo& application);

    const QVariantMap& lastLaunchState() const { return m_lastLaunchState; }
    QVariantMap currentLaunchState() const;
    uint64_t consecutiveLaunchCrashes() const;
    void setConsecutiveLaunchCrashes(uint64_t count);
    void setCodeBundleId(const QString& codeBundleId);
    void setValue(const QVariant& value, const QString& key, const QString& section);
    // The block changes a working copy of the sections, which then replaces the state.
    void mutateLaunchState(const std::function<void(QVariantMap& state)>& block);

private:
    void write() const;

    QString m_persistenceFilePath;
    QVariantMap m_lastLaunchState;
    mutable std::mutex m_mutex;
    QVariantMap m_currentLaunchState;
    uint64_t m_consecutiveLaunchCrashes = 0;
};
