#pragma once
#include <functional>

// Runs `body` where file modes hold for this process as they do for any owner. As root (CI runs the
// tests as root, who reads, writes and searches past any mode), that is a child process that stays
// root, with its files, settings and environment, but gave up the capabilities that pass over file
// modes; its failures count for the calling test. Otherwise `body` runs here.
void withFileModesEnforced(const std::function<void()>& body);
