#pragma once
#include <QString>

class QWidget;

// The about window: version and build, copyright, the support identifier and the maker's address.
class AboutController {
public:
    // Runs the window modally; each call builds it afresh.
    static void showAboutWindow(QWidget* parent = nullptr);
    // "<short version> Build <build number>".
    static QString versionLine();
};
