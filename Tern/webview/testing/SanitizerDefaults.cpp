// Debian's Qt WebEngine (Chromium inside) frees some objects through a base type of another size
// and keeps process-lifetime allocations; the sanitizer build reports both against the library,
// not against our code, so they are turned off for this program alone.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:libnss3.so\n";
}
