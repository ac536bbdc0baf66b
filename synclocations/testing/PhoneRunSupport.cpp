#include "PhoneRunSupport.h"

#include "PhoneApp.h"
#include "base/testing/EventLoopTesting.h"
#include "synclocations/phone/PhoneBridge.h"
#include "synclocations/phone/PhoneTarget.h"

#include <gtest/gtest.h>

namespace phonetest {

const wchar_t* ScriptedMessageBoxes::iPhoneNotReady(const wchar_t* deviceName, unsigned retryCount)
{
    questions.emplace_back(deviceName ? deviceName : L"", retryCount);
    if (answers.empty() || !answers.front()) {
        if (!answers.empty())
            answers.pop_front();
        return nullptr;
    }
    m_answer = *answers.front();
    answers.pop_front();
    return m_answer.c_str();
}

PhoneRun::PhoneRun()
{
    kestrintesting::ensureQtApplication();
    findDevicesSealingWith(sealing.sealing());
}

void PhoneRun::findDevicesSealingWith(const SecretSealing& phoneSealing)
{
    auto scripted = std::make_unique<ScriptedServiceBrowser>();
    browser = scripted.get();
    availableTargets = std::make_shared<phone::AvailableTargets>(std::move(scripted), phoneSealing);
}

PhoneRun::~PhoneRun() { setDefaultPhoneSyncPortForTests(0); }

Sync::RunTargets PhoneRun::targets() const
{
    return {Sync::ObjectHolder<SyncDeviceFinder>(availableTargets), Sync::ObjectHolder<SyncSetup>(setup)};
}

void pairAnnouncedTablet(PhoneRun& run, PhoneApp& app, std::shared_ptr<AndroidWirelessTarget>& found)
{
    run.browser->announce(QStringLiteral("SVC-1234"), app.port(), {{"name", "Tablet"}, {"platform", "Android"}});
    ASSERT_EQ(run.availableTargets->getBroadcastingAndroid().size(), 1u);
    found = run.availableTargets->getBroadcastingAndroid()[0];
    ASSERT_EQ(found->requestPartnership(), 0u);
    ASSERT_TRUE(app.commands({"SHOWCODE"}).contains(QStringLiteral("SHOWCODE AB12C")));
    ASSERT_EQ(found->provideAccessCode(QStringLiteral("AB12C")), 0u);
    found->disconnect();
}

} // namespace phonetest
