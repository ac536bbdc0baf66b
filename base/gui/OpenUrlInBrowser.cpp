#include "base/gui/OpenUrlInBrowser.h"

#include "base/QtStrings.h"

#include <QDesktopServices>
#include <QUrl>

bool openUrlInBrowser(const std::wstring& url)
{
    const QUrl parsed(wideToQString(url.c_str()), QUrl::StrictMode);
    // A registered handler would be given even a malformed URL.
    if (!parsed.isValid() || parsed.isEmpty())
        return false;
    return QDesktopServices::openUrl(parsed);
}
