#pragma once
#include <QString>
#include <QUrl>

namespace kestrintesting {

// The address a page that sends the browser on (a meta refresh) leads to, read as a browser
// would; an empty URL when the file cannot be read or is no such page.
QUrl forwardedAddress(const QString& pagePath);

} // namespace kestrintesting
