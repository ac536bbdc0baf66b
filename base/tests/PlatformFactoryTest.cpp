/*
 * Checks that the process has one platform, a PosixPlatform that stays registered when further
 * factories are built and destroyed. GetPlatform and the static registered accessor must keep
 * giving the same pointer. Services are made by the platform's getters and cached there by
 * reference count, while the base factory answers each getter with an empty reference.
 */
#include "base/PlatformFactory.h"
#include "base/posix/PosixPlatform.h"

#include <gtest/gtest.h>

using cpplib::PlatformFactory;
using platformlibposix::PosixPlatform;

TEST(PlatformFactory, ProcessPlatformIsOnePosixPlatform)
{
    PlatformFactory* first = GetPlatform();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<PosixPlatform*>(first), nullptr);
    EXPECT_EQ(GetPlatform(), first);
    EXPECT_EQ(platformlibposix::initPosixPlatform(), first);
}

TEST(PlatformFactory, LaterFactoryNeverReplacesTheRegisteredOne)
{
    PlatformFactory* registered = GetPlatform();
    {
        PlatformFactory second;
        EXPECT_EQ(GetPlatform(), registered);
        EXPECT_EQ(PlatformFactory::registered(), registered);
    }
    EXPECT_EQ(PlatformFactory::registered(), registered);
}

TEST(PlatformFactory, BaseClassHandsOutNoServices)
{
    // The process platform has to exist first, so that the bare factory below is a later one and
    // cannot become the registered one.
    GetPlatform();
    PlatformFactory base;
    EXPECT_FALSE(base.getFileSystem());
    EXPECT_FALSE(base.getTimeSystem());
    EXPECT_FALSE(base.getThreadSystem());
    EXPECT_FALSE(base.getIPCSystem());
    EXPECT_FALSE(base.getCryptoSystem());
    EXPECT_FALSE(base.getDebugLogger());
    EXPECT_FALSE(base.getCharSystem());
    EXPECT_FALSE(base.getDebugFlagSystem());
    EXPECT_FALSE(base.getSettingsSystem());
    EXPECT_FALSE(base.getResourceSystem());
    EXPECT_FALSE(base.getFolderSystem());
    EXPECT_FALSE(base.getTestSystem());
}

TEST(PosixPlatform, ServiceIsMadeOnceAndCachedWithOneReference)
{
    GetPlatform();
    cpplib::TCRefPtr<cpplib::IPCSystem> held;
    {
        PosixPlatform platform;
        cpplib::TCRefPtr<cpplib::IPCSystem> first = platform.getIPCSystem();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->refCount(), 2u); // the cache's and ours
        EXPECT_EQ(platform.getIPCSystem(), first);
        // Three references exist here: the cache's, first and held. Leaving the block drops the
        // first two, which gives the count of 1 below.
        held = first;
    }
    // The platform released its cached reference when it went away; ours keeps the service.
    EXPECT_EQ(held->refCount(), 1u);
}

TEST(PosixPlatform, InterProcessObjectsDoNotExist)
{
    cpplib::TCRefPtr<cpplib::IPCSystem> ipc = GetPlatform()->getIPCSystem();
    ASSERT_TRUE(ipc);
    EXPECT_FALSE(ipc->createObject(L"anything"));
    EXPECT_EQ(ipc->objectCount(), 0);
    EXPECT_EQ(ipc->objectState(), 0);
}
