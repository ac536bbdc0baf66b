#include "app/WalletApplication.h"
#include "base/testing/PrivateHome.h"
#include <gtest/gtest.h>

// Debian's GCC 12 sanitizer runtime misreads the dynamic thread-local storage that libraries loaded
// later (the printing stack) leave behind, and the leak check at exit then crashes in its own
// thread walk. Not following __tls_get_addr avoids that; leaks are still checked.
// Weak, so a test program with options of its own keeps them.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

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
