// The cloud wallets these tests make derive their keys at the least count, as their wallets do
// (kestrin_least_key_count): what the tests prove does not depend on it, and a cloud wallet's
// 500,000 rounds were nine tenths of a password change's time under the sanitizers.
#include "synclocations/clouddrive/CloudWalletView.h"

#include <gtest/gtest.h>

namespace {

class LeastCloudWalletCount : public testing::Environment {
public:
    void SetUp() override { Sync::CloudWalletView::setNewContainerIterationsForTesting(1); }
    void TearDown() override
    {
        Sync::CloudWalletView::setNewContainerIterationsForTesting(Sync::CloudWalletHeader::kDefaultIterations);
    }
};

} // namespace

[[maybe_unused]] static testing::Environment* const g_leastCloudWalletCount =
    testing::AddGlobalTestEnvironment(new LeastCloudWalletCount);
