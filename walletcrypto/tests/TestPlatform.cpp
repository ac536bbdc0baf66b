#include "TestPlatform.h"

namespace {
// Constructed during static initialisation, so it is registered before any test runs.
TestPlatform g_platform;
} // namespace

TestPlatform& TestPlatform::instance() { return g_platform; }
