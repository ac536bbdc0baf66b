// Debian's Qt WebEngine (the contact form) frees some objects through a base type of another size and
// keeps process-lifetime allocations. The crash reporter started in this process keeps its delivery
// threads to the end of the process, past the thread storage that frees each thread's network manager.
// None of these are leaks of the code under test.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:libnss3.so\n"
           "leak:networkManagerOfThisThread\n"
           "leak:PosixHTTPTransaction::PosixHTTPTransaction\n";
}
