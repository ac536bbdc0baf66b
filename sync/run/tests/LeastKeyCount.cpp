// The wallets these tests make carry the least key-derivation count a wallet may hold: what they
// prove does not depend on the count, and at 20000 rounds nine tenths of their processor time went
// into deriving keys. The computers they run as processes of their own do the same.
#include "walletcrypto/PasswordKeyCost.h"

#include <gtest/gtest.h>

namespace {

class LeastKeyCount : public testing::Environment {
public:
    void SetUp() override { setPasswordKeyIterationsForTesting(1); }
    void TearDown() override { setPasswordKeyIterationsForTesting(0); }
};

[[maybe_unused]] testing::Environment* const g_leastKeyCount = testing::AddGlobalTestEnvironment(new LeastKeyCount);

} // namespace
