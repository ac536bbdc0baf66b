/*
 * Gives phone tests a question box with queued answers and a run whose device browser the test
 * controls.
 */
#include "PhoneRunSupport.h"

#include "base/testing/EventLoopTesting.h"
#include "synclocations/phone/PhoneBridge.h"
#include "synclocations/phone/PhoneTarget.h"

namespace phonetest {

const wchar_t* ScriptedMessageBoxes::iPhoneNotReady(const wchar_t* deviceName, unsigned retryCount)
{
    questions.emplace_back(deviceName ? deviceName : L"", retryCount);
    // An empty queue and a queued nullopt both return null, so a question beyond the script counts
    // as giving up.
    if (answers.empty() || !answers.front()) {
        if (!answers.empty())
            answers.pop_front();
        return nullptr;
    }
    // The returned pointer refers to m_answer and is valid until the next answer overwrites it.
    m_answer = *answers.front();
    answers.pop_front();
    return m_answer.c_str();
}

PhoneRun::PhoneRun()
{
    kestrintesting::ensureQtApplication();
    registerPhoneTargetClasses();
    // The raw pointer is taken before the move, because AvailableTargets owns the browser
    // afterwards.
    auto scripted = std::make_unique<ScriptedServiceBrowser>();
    browser = scripted.get();
    availableTargets = std::make_shared<phone::AvailableTargets>(std::move(scripted));
}

PhoneRun::~PhoneRun() { setDefaultPhoneSyncPortForTests(0); }

Sync::RunTargets PhoneRun::targets() const
{
    return {Sync::ObjectHolder<SyncDeviceFinder>(availableTargets), Sync::ObjectHolder<SyncSetup>(setup)};
}

} // namespace phonetest
