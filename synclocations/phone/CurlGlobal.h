#pragma once
#include <curl/curl.h>

// A new libcurl handle (null when libcurl cannot make one). libcurl's process-wide state is set up
// before the first handle, once, whichever thread asks first, and torn down when the process exits.
CURL* makeCurlHandle();
