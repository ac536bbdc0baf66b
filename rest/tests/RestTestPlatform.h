#pragma once
#include "base/testing/ScriptedPlatform.h"

// The process platform of these tests, registered before any test asks for one: the Linux
// platform with a clock and random bytes a test can set. Fixtures put both back afterwards.
kestrintesting::ScriptedPlatform& restTestPlatform();

// Made first in a fixture, so that the fake servers' threads find the application object.
struct QtApplicationFirst {
    QtApplicationFirst();
};
