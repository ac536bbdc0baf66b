#pragma once
#include <QString>
#include <QUrl>

#include <optional>

// A page that only this user can read and that sends the browser on to a web address. The browser
// is handed the page's path instead of the address, so that what the address carries (a log-in
// record's identifier, a sign-in's state) never stands on the command line of the opener or the
// browser, which every user can read in /proc. The pages lie in "kestrin-pages", a 0700 folder of
// the user's runtime folder ($XDG_RUNTIME_DIR), each 0600 under a random name; making one removes
// those older than ten minutes, which the browser has long since read.
// The page's path; none when it could not be written.
std::optional<QString> writeForwardingPage(const QUrl& address);
