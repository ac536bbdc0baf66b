#pragma once
#include "ScriptedServiceBrowser.h"
#include "TestSealing.h"

#include "sync/delegate/MessageBoxes.h"
#include "sync/locations/RunTargets.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/AvailableTargets.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AndroidWirelessTarget;
class PhoneApp;

namespace phonetest {

// The device-not-ready question answered from a script (then given up), each question recorded.
class ScriptedMessageBoxes : public Sync::MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t*, const wchar_t*) override { return Sync::kAnswerNo; }
    const wchar_t* iPhoneNotReady(const wchar_t* deviceName, unsigned retryCount) override;

    std::deque<std::optional<std::wstring>> answers;
    std::vector<std::pair<std::wstring, unsigned>> questions;

private:
    std::wstring m_answer;
};

// What a sync run gives the phone views: announced devices (through a scripted browser) and the
// set-up. Found phones seal their passwords with the test sealing, and stored set-ups are read with
// it, unless a test says otherwise.
struct PhoneRun {
    PhoneRun();
    ~PhoneRun();
    // These as a run hands them to its locations.
    Sync::RunTargets targets() const;
    // The devices are found anew (nothing announced yet), sealing their passwords so.
    void findDevicesSealingWith(const SecretSealing& phoneSealing);

    TestSealing sealing;
    ScriptedServiceBrowser* browser = nullptr;
    std::shared_ptr<phone::AvailableTargets> availableTargets;
    // What a stored set-up is read with.
    Sync::TargetClassTable targetClasses = sealing.targetClasses();
    std::shared_ptr<SyncSetup> setup = std::make_shared<SyncSetup>(targetClasses);
};

// Announces the phone app as the Android tablet "Tablet" (service id "SVC-1234"), asks it for a
// partnership and gives the access code it shows; found is the paired target.
void pairAnnouncedTablet(PhoneRun& run, PhoneApp& app, std::shared_ptr<AndroidWirelessTarget>& found);

} // namespace phonetest
