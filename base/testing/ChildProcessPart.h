#pragma once
#include <functional>
#include <string>

// Runs `body` in a forked child after `enter` made the child what the part needs (another user,
// fewer privileges). `enter` returns why it could not, or nothing. A failed expectation, an
// exception or a failed `enter` in the child fails the calling test; the child's messages go to
// the test's output.
void runPartInChildProcess(const std::function<std::string()>& enter, const std::function<void()>& body);
