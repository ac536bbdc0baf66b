/*
 * Reads a local page and pulls the target out of its meta refresh tag, which must match character
 * for character.
 */
#include "base/testing/ForwardingPageReader.h"

#include <QFile>
#include <QRegularExpression>

namespace kestrintesting {

QUrl forwardedAddress(const QString& pagePath)
{
    QFile page(pagePath);
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(page.readAll());
    static const QRegularExpression refresh(
        QString::fromLatin1("<meta http-equiv=\"refresh\" content=\"0;url=([^\"]*)\">"));
    const QRegularExpressionMatch match = refresh.match(text);
    if (!match.hasMatch())
        return {};
    // The attribute's character references, undone as the browser undoes them; "&amp;" last.
    QString address = match.captured(1);
    // Undoing &amp; first would decode twice: &amp;lt; must end as &lt;, not as <.
    address.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Strict parsing gives an invalid URL for a malformed address instead of quietly repairing it.
    return QUrl(address, QUrl::StrictMode);
}

} // namespace kestrintesting
