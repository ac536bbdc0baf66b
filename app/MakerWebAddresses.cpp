#include "app/MakerWebAddresses.h"

namespace MakerWebAddresses {

namespace {

QUrl page(const char* path) { return QUrl(QStringLiteral(KESTRIN_MAKER_WEB_BASE) + QLatin1String(path)); }

} // namespace

QUrl homePage() { return page("/"); }
QUrl contactPage() { return page("/contact/"); }
QUrl technicalSupportPage() { return page("/support/kestrin/"); }
QUrl tutorialsPage() { return page("/tutorials/kestrin/"); }
QUrl reviewPage() { return page("/kestrin/review/"); }

} // namespace MakerWebAddresses
