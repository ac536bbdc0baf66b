// The computers these tests run as processes of their own make their keys at the same count.
#include "sync/testing/LeastKeyCount.h"

[[maybe_unused]] static testing::Environment* const g_leastKeyCount =
    testing::AddGlobalTestEnvironment(new synctesting::LeastKeyCount);
