/*
 * Makes this object the finder's delegate and removes it again, with the finder's own delegate
 * pointer as the only record of whether it is waiting.
 */
#include "syncui/wizards/DeviceAnnouncements.h"

void DeviceAnnouncements::setAvailableTargets(phone::AvailableTargets* targets)
{
    stopWaiting();
    m_targets = targets;
}

void DeviceAnnouncements::startWaiting()
{
    if (m_targets)
        m_targets->setDelegate(this);
}

void DeviceAnnouncements::stopWaiting()
{
    // A delegate set by another object is left in place.
    if (isWaiting())
        m_targets->setDelegate(nullptr);
}

bool DeviceAnnouncements::isWaiting() const
{
    return m_targets && m_targets->delegate() == static_cast<const phone::AvailableTargetsDelegate*>(this);
}
