/*
 * Holds the single scripted platform in static storage and hands out references to it.
 */
#include "RestTestPlatform.h"

#include "base/testing/EventLoopTesting.h"

namespace {

kestrintesting::ScriptedPlatform g_platform;

} // namespace

kestrintesting::ScriptedPlatform& restTestPlatform() { return g_platform; }

QtApplicationFirst::QtApplicationFirst() { kestrintesting::ensureQtApplication(); }
