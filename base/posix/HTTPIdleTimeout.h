#pragma once
#include <chrono>

// How long an HTTP transfer may move no byte before it is given up ("The server stopped
// answering"): 60 seconds, as the platform's sessions wait. Tests of silent servers shorten it.
std::chrono::milliseconds httpIdleTimeout();
void setHTTPIdleTimeoutForTesting(std::chrono::milliseconds timeout);
