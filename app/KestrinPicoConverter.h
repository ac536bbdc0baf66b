#pragma once
#include "base/qt/ErrorObject.h"

#include <QUrl>

// The import of the sibling mobile product's files into a new wallet, which then opens: its
// export file ("xwlt1", XML with Base64 content) and its own wallet file ("wltg"). The chosen
// destination is replaced only by a complete conversion; an open wallet's file is refused.
class KestrinPicoConverter {
public:
    enum Kind { NotKestrinPico = 0, ExportFile = 1, WalletFile = 2 };

    // By the extension, in any letter case; kind 0 for other files and URLs that are not files.
    static Kind kindOfURL(const QUrl& url);
    static bool urlIsKestrinPicoFile(const QUrl& url) { return kindOfURL(url) != NotKestrinPico; }

    // File > Import Kestrin Pico! File…: an open panel, then the chosen file.
    static bool convertKestrinPicoFile();
    // A save panel for the new wallet, the conversion, then the new wallet opens.
    static bool convertKestrinPicoFile(const QUrl& source);

    // The conversions of kinds 1 and 2 into the destination; the source is never changed.
    static bool convertKestrinPicoFile(const QUrl& source, const QUrl& destination, ErrorObject* error);
    static bool convertKestrinPicoMacFile(const QUrl& source, const QUrl& destination, ErrorObject* error);

    // Where the open panel starts: the sibling product's data folder when it exists.
    static QString sourceFolder();
};
