#pragma once
#include "synclocations/phone/AvailableTargets.h"

#include <QObject>

// Hands the finder's news of a newly announced phone or tablet to a window as Qt signals. A window
// listens only while it waits for a device: `startWaiting` makes this the finder's delegate and
// `stopWaiting` drops it again (before every blocking probe, and when the window goes).
class DeviceAnnouncements : public QObject, private phone::AvailableTargetsDelegate {
    Q_OBJECT
public:
    explicit DeviceAnnouncements(QObject* parent = nullptr) : QObject(parent) {}
    ~DeviceAnnouncements() override { stopWaiting(); }

    void setAvailableTargets(phone::AvailableTargets* targets);
    void startWaiting();
    void stopWaiting();
    bool isWaiting() const;

signals:
    void iPhoneAnnounced();
    void androidAnnounced();

private:
    void broadcastingIPhoneAdd() override { emit iPhoneAnnounced(); }
    void broadcastingAndroidAdd() override { emit androidAnnounced(); }

    phone::AvailableTargets* m_targets = nullptr;
};
