// The server's thread runs a Qt event loop, which needs the application object: made once, on
// the main thread, before any test.
#include "base/testing/EventLoopTesting.h"

#include <gtest/gtest.h>

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { kestrintesting::ensureQtApplication(); }
};

[[maybe_unused]] const auto* const application = ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
