#pragma once
#include <QString>

class QTextBrowser;

// The application's help page, shown in one help window that can open at a named section.
class HelpBook {
public:
    // Shows the window (made on first use) at the anchor, or at the top for an empty one.
    static void showHelp(const QString& anchor = QString());
    // The browser of the help window; null before the first showHelp.
    static QTextBrowser* browser();
    static void closeHelp();
};
