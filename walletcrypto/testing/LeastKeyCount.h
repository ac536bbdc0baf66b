#pragma once
#include "walletcrypto/PasswordKeyCost.h"

#include <gtest/gtest.h>

namespace walletcryptotesting {

// Registered in every test program that links kestrin_least_key_count: the wallets their tests
// make carry the least key-derivation count a wallet may hold. What they prove does not depend on
// the count, and at 20000 rounds nine tenths of their processor time went into deriving keys.
class LeastKeyCount : public testing::Environment {
public:
    void SetUp() override { setPasswordKeyIterationsForTesting(1); }
    void TearDown() override { setPasswordKeyIterationsForTesting(0); }
};

} // namespace walletcryptotesting
