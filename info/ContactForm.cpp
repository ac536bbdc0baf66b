/*
 * Builds the contact form's POST body and decides which navigations stay in the contact window.
 * formBody joins its fixed fields as name=value pairs with "&" and passes each value through
 * formEncode. The functions keep no state and need no web view.
 */
#include "info/ContactForm.h"

#include <QList>
#include <QPair>

namespace contactform {

QByteArray formEncode(const QString& value)
{
    // QByteArray::toPercentEncoding leaves "~" plain and knows no "+" for a blank.
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    for (const char c : value.toUtf8()) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could give a negative
        // index into hex. "ü" is C3 BC in UTF-8 and becomes "%C3%BC".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '*' || byte == '-' || byte == '.' || byte == '_') {
            encoded += char(byte);
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

QByteArray formBody(const Installation& installation)
{
    const QList<QPair<const char*, QString>> fields = {
        {"chrome", QStringLiteral("reduce")},
        {"seed_key", QStringLiteral("Tq3VmwKd8sJz")},
        {"seed_product", QStringLiteral("product_kestrin")},
        {"seed_platform", QStringLiteral("linux")},
        {"seed_product_version", installation.shortVersion + QStringLiteral(" build ") + installation.buildVersion},
        {"seed_platform_version", installation.platformVersion},
        {"seed_support_id", installation.supportID.value_or(QStringLiteral("No support ID"))},
    };
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        // Only values are encoded, as the names hold just letters and underscores. Version "1.2"
        // with build "345" is sent as "1.2+build+345".
        body += formEncode(value);
    }
    return body;
}

Navigation navigationFor(const QUrl& url, const QString& contactAddress)
{
    if (url.isEmpty())
        return Navigation::Allow;
    return url.toString(QUrl::FullyEncoded).startsWith(contactAddress) ? Navigation::Allow : Navigation::OpenInBrowser;
}

} // namespace contactform
