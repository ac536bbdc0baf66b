#pragma once
#include "sync/locations/RunTargets.h"
#include "synclocations/phone/PhoneFamily.h"

#include <cstdint>
#include <memory>
#include <string>

class PhoneTarget;

// What the phone views ask of the application side during a run, through the run's targets
// (Sync::RunTargets, which the run hands its locations): the devices announced now, the stored target of a device and a
// probe of an address. Service ids compare without regard to case. Nothing here throws.

// The announced device's host and port.
bool findBroadcastingIPhone(const Sync::RunTargets& run, const std::wstring& location, std::wstring& host,
                            uint32_t& port);
bool findBroadcastingAndroid(const Sync::RunTargets& run, const std::wstring& location, std::wstring& host,
                             uint32_t& port);
// The phone target the set-up holds for the device; null when none.
std::shared_ptr<PhoneTarget> findStoredPhoneTarget(const Sync::RunTargets& run, const std::wstring& location);
// The stored target's host and port; false without one or without a host.
bool getStoredPhoneAddress(const Sync::RunTargets& run, const std::wstring& location, std::wstring& host,
                           uint32_t& port);
// Stores the address with the device's target and saves the set-up, on the main thread (the caller
// waits); false when no target is stored.
bool storePhoneAddress(const Sync::RunTargets& run, const std::wstring& location, const std::wstring& host,
                       uint32_t port);
// The stored target's name when it has a host; else empty.
std::wstring getStoredPhoneName(const Sync::RunTargets& run, const std::wstring& location);
// Whether the device answering at the address (on the default port) is this one.
bool probeIPhoneAtAddress(const Sync::RunTargets& run, const std::wstring& location, const std::wstring& address);
bool probeAndroidAtAddress(const Sync::RunTargets& run, const std::wstring& location, const std::wstring& address);

bool findBroadcastingPhone(PhoneFamily family, const Sync::RunTargets& run, const std::wstring& location,
                           std::wstring& host, uint32_t& port);
bool probePhoneAtAddress(PhoneFamily family, const Sync::RunTargets& run, const std::wstring& location,
                         const std::wstring& address);

// The port of a stored or typed address: 49050, the apps' sync port. Tests point it at a stand-in.
uint32_t defaultPhoneSyncPort();
void setDefaultPhoneSyncPortForTests(uint32_t port);
