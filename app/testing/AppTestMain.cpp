#include "app/WalletApplication.h"
#include "base/testing/PrivateHome.h"
#include <gtest/gtest.h>

// One application object for every test, made before they run. Each test process gets a home and
// data folders of its own: CTest runs the tests in parallel, and they must not share settings.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateHome home;
    int result = 0;
    {
        WalletApplication application(argc, argv);
        application.setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    return result;
}
