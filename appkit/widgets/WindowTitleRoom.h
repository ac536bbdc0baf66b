#pragma once
#include <QObject>

class QWidget;

// Makes every window, when it is first shown, at least as wide as its title bar needs: the title
// as the window manager shows it ("Add a Device — Kestrin", or the bare "Kestrin" of an alert),
// in a bold face, beside the window's icon and buttons. A window manager cuts a longer title
// ("Add a Dev… — Kestrin"), and alerts and small sheets are narrower than their titles. Installed
// on the application object.
class WindowTitleRoom : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The width the window's title bar needs.
    static int neededWidth(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void makeRoom(QWidget& window);
};
