// The crash reporter started in this process keeps its delivery threads to the end of the process,
// past the thread storage that frees each thread's network manager: those managers are process-
// lifetime allocations, not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:networkManagerOfThisThread\n"
           "leak:PosixHTTPTransaction::PosixHTTPTransaction\n";
}
