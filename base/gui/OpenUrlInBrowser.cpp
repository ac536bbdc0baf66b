#include "base/gui/OpenUrlInBrowser.h"

#include "base/QtStrings.h"
#include "base/gui/BrowserForwardingPage.h"

#include <QDesktopServices>
#include <QUrl>

bool openUrlInBrowser(const std::wstring& text)
{
    const QUrl url(wideToQString(text.c_str()), QUrl::StrictMode);
    // A registered handler would be given even a malformed URL.
    if (!url.isValid() || url.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QDesktopServices::openUrl(url);
    // Never the address itself, should the page fail: it may carry a secret.
    const std::optional<QString> page = writeForwardingPage(url);
    return page && QDesktopServices::openUrl(QUrl::fromLocalFile(*page));
}
