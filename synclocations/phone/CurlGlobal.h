#pragma once

// libcurl's process-wide state: set up once, at start-up, before any thread uses it; torn down when
// the process exits.
void initCurlOnce();
