#pragma once
#include <string>

// Opens a URL in the user's default browser; false when it cannot be opened.
// Kept apart from the core library so that only callers that open URLs need Qt's GUI module.
bool openUrlInBrowser(const std::wstring& url);
