// Compiled without frame pointers (see CMakeLists.txt), as the functions of libraries built without
// them are: a walk by frame records goes from here straight to its caller's caller.

namespace {

int* volatile gNowhere = nullptr;

} // namespace

extern "C" __attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeFramelessLeaf()
{
    *gNowhere = 1;
}
