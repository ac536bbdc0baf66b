#pragma once
#include <QUrl>

// The maker's web pages, all under one base address set when the program is built
// (KESTRIN_MAKER_WEB_BASE).
namespace MakerWebAddresses {

QUrl homePage();
QUrl contactPage();
QUrl technicalSupportPage();
QUrl tutorialsPage();
// There is no App Store on Linux: rating opens the maker's review page.
QUrl reviewPage();

// Puts every page under another base address (a test's local server); null restores the built one.
void setBaseAddress(const QString& base);

} // namespace MakerWebAddresses
