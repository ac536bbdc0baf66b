#pragma once
#include <string>

// Opens a URL in the user's default browser; false when it cannot be opened. A web address
// (http, https) goes through a private forwarding page (BrowserForwardingPage), so that neither
// the desktop's opener nor the browser is started with it on its command line; other URLs (a
// file, mail) are handed to the desktop as they are.
// Kept apart from the core library so that only callers that open URLs need Qt's GUI module.
bool openUrlInBrowser(const std::wstring& url);
