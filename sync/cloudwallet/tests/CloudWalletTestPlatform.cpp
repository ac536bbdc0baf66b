// The process platform of the cloud wallet tests, registered before any test asks for one: the
// Linux platform with random bytes a test can take away or script.
#include "CloudWalletTestSupport.h"
#include "base/testing/ScriptedPlatform.h"

namespace {

kestrintesting::ScriptedPlatform g_platform;

} // namespace

namespace cloudwallettest {

void useSystemRandomBytes() { g_platform.useSystemRandomBytes(); }
void failRandomBytes() { g_platform.failRandomBytes(); }
void scriptRandomBytes(const Bytes& bytes) { g_platform.scriptRandomBytes(bytes); }

} // namespace cloudwallettest
