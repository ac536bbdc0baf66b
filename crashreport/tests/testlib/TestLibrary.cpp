// Loaded and unloaded by the image-cache tests and by crash_probe.
#include <cstdlib>

extern "C" int crashreportTestLibraryFunction(int value) { return value * 3 + 1; }

// Faults while the library is being loaded, when asked: a crash inside dlopen.
extern "C" __attribute__((constructor, noinline, no_sanitize("address", "undefined"))) void
crashreportTestLibraryLoaded()
{
    if (getenv("CRASHREPORT_TESTLIB_FAULT_ON_LOAD"))
        *static_cast<volatile int*>(nullptr) = 1;
}
