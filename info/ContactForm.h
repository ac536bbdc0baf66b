#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The contact form's request body and the contact page's navigation rule, apart from any view.
namespace contactform {

// What the form says of this installation.
struct Installation {
    QString shortVersion;    // "CFBundleShortVersionString", empty when missing
    QString buildVersion;    // "CFBundleVersion", empty when missing
    QString platformVersion; // for example "Debian GNU/Linux 12 (bookworm)"
    std::optional<QString> supportID;
};

// A value as application/x-www-form-urlencoded: a blank as "+", every UTF-8 byte outside A-Z a-z
// 0-9 "*" "-" "." "_" as %XX.
QByteArray formEncode(const QString& value);

// The fields "chrome", "seed_key", "seed_product", "seed_platform", "seed_product_version",
// "seed_platform_version" and "seed_support_id", in that order, their values encoded.
QByteArray formBody(const Installation& installation);

enum class Navigation { Allow, OpenInBrowser };

// A navigation without an address, or to one that begins with the contact address, stays in the
// window; any other goes to the browser.
Navigation navigationFor(const QUrl& url, const QString& contactAddress);

} // namespace contactform
