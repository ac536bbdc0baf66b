#pragma once
#include <QObject>

// The window shown when the user opens a ".cwlt" cloud wallet file directly: what the file is and
// how to sync with it instead. Its text lives in "CloudWalletInfo.ui".
class CloudWalletInfoController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Runs the window modally; true once it has been shown and closed.
    bool showCloudWalletInfoWindow();
};
