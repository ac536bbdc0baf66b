/*
 * Registers the LeastKeyCount environment during static initialization; GoogleTest owns and later
 * deletes it.
 */
#include "walletcrypto/testing/LeastKeyCount.h"

[[maybe_unused]] static testing::Environment* const g_leastKeyCount =
    testing::AddGlobalTestEnvironment(new walletcryptotesting::LeastKeyCount);
