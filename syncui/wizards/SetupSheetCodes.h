#pragma once
#include <QString>

// The codes the wallet choosers of the set-up end with, and what their opener is handed.
namespace setupsheet {

constexpr int kClosedCode = 1;
constexpr int kCancelledCode = 0;
constexpr int kStoppedCode = -1000;

// The chosen wallet's path after 1 or -1000; a null string after any other code.
inline QString chosenPathForCode(int code, const QString& chosenPath)
{
    return code == kClosedCode || code == kStoppedCode ? chosenPath : QString();
}

} // namespace setupsheet
