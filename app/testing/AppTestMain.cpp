#include "app/WalletApplication.h"

#include <gtest/gtest.h>

// One application object for every test, made before they run.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    WalletApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
