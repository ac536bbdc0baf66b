/*
 * Checks which concrete class stands behind each service getter listed in the test, and that a
 * second call returns the same object. The test passes getters of the base factory as member
 * pointers to one helper, which calls them on the process platform and compares the results.
 */
#include "base/PlatformFactory.h"
#include "base/posix/PosixCryptoSystem.h"
#include "base/posix/PosixDebugFlagSystem.h"
#include "base/posix/PosixDebugLogger.h"
#include "base/posix/PosixFolderSystem.h"
#include "base/posix/PosixResourceSystem.h"
#include "base/posix/PosixSettingsSystem.h"
#include "base/posix/PosixTestSystem.h"
#include "base/posix/PosixThreadSystem.h"
#include "base/posix/PosixTimeSystem.h"

#include <gtest/gtest.h>

using namespace platformlibposix;

namespace {

// The getter hands out the Linux service and the same object every time.
template <class Linux, class Service>
void expectCachedService(cpplib::TCRefPtr<Service> (cpplib::PlatformFactory::*getter)())
{
    cpplib::PlatformFactory* platform = GetPlatform();
    cpplib::TCRefPtr<Service> first = (platform->*getter)();
    // A fatal failure here returns from this helper only, so the calls for the other services
    // still run.
    ASSERT_TRUE(first);
    EXPECT_NE(dynamic_cast<Linux*>(first.get()), nullptr) << typeid(Linux).name();
    EXPECT_EQ((platform->*getter)(), first);
}

} // namespace

TEST(PlatformServices, PlatformHandsOutTheLinuxServices)
{
    // Only the concrete class is spelled out; Service is deduced from the return type of the
    // getter.
    expectCachedService<PosixTimeSystem>(&cpplib::PlatformFactory::getTimeSystem);
    expectCachedService<PosixThreadSystem>(&cpplib::PlatformFactory::getThreadSystem);
    expectCachedService<PosixCryptoSystem>(&cpplib::PlatformFactory::getCryptoSystem);
    expectCachedService<PosixDebugLogger>(&cpplib::PlatformFactory::getDebugLogger);
    expectCachedService<PosixDebugFlagSystem>(&cpplib::PlatformFactory::getDebugFlagSystem);
    expectCachedService<PosixSettingsSystem>(&cpplib::PlatformFactory::getSettingsSystem);
    expectCachedService<PosixResourceSystem>(&cpplib::PlatformFactory::getResourceSystem);
    expectCachedService<PosixFolderSystem>(&cpplib::PlatformFactory::getFolderSystem);
    expectCachedService<PosixTestSystem>(&cpplib::PlatformFactory::getTestSystem);
}
