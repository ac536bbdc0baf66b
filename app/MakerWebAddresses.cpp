/*
 * Joins a changeable base address and a fixed path into each page's URL; the base is read at every
 * call, so changing it affects only URLs made afterwards.
 */
#include "app/MakerWebAddresses.h"

namespace MakerWebAddresses {

namespace {

QString& baseAddress()
{
    static QString base = QStringLiteral(KESTRIN_MAKER_WEB_BASE);
    return base;
}

// Plain joining: the paths begin with a slash, so the base should not end with one.
QUrl page(const char* path) { return QUrl(baseAddress() + QLatin1String(path)); }

} // namespace

QUrl homePage() { return page("/"); }
QUrl contactPage() { return page("/contact/"); }
QUrl technicalSupportPage() { return page("/support/kestrin/"); }
QUrl tutorialsPage() { return page("/tutorials/kestrin/"); }
QUrl reviewPage() { return page("/kestrin/review/"); }

void setBaseAddress(const QString& base)
{
    baseAddress() = base.isNull() ? QStringLiteral(KESTRIN_MAKER_WEB_BASE) : base;
}

} // namespace MakerWebAddresses
