// Loaded and unloaded by the image-cache tests.
extern "C" int crashreportTestLibraryFunction(int value) { return value * 3 + 1; }
