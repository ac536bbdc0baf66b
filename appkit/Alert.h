#pragma once
#include <QString>
#include <QStringList>

class ErrorObject;
class QWidget;

// One alert: a message, an optional informative text and its buttons, the first the default.
// Running it answers 1000 for the first button, 1001 for the second, and so on. With a parent
// window it runs as a sheet of that window (window-modal).
struct Alert {
    static constexpr int firstButtonReturn = 1000;
    static constexpr int secondButtonReturn = 1001;

    QString messageText;
    QString informativeText;
    QStringList buttons;
    QWidget* parentWindow = nullptr;

    // Title and message only when not empty; the first button always, the second when not empty.
    static Alert alertWithTitle(const QString& title, const QString& message, const QString& defaultButton,
                                const QString& secondButton);
    int runModal() const;
    // Shows the alert and returns at once, blocking no window: for news the user only reads (a
    // wallet that could not open again), so that every window, Quit included, stays usable.
    void showModeless() const;

    static void showAlertWithTitle(const QString& title);
    static void showAlertWithTitle(const QString& title, const QString& message);
    static int showAlertWithTitle(const QString& title, const QString& message, const QString& defaultButton,
                                  const QString& secondButton);
    // YES exactly when "OK" (or "Yes") was chosen.
    static bool showOkCancelAlertWithTitle(const QString& title, const QString& message);
    static bool showYesNoAlertWithTitle(const QString& title, const QString& message);
    // An alert with the error's description and "OK", as a sheet of the parent when there is one.
    static void presentError(const ErrorObject& error, QWidget* parent);
};

// Runs alerts; the program's runner shows a QMessageBox, tests script the answers.
class AlertRunner {
public:
    virtual ~AlertRunner() = default;
    virtual int runModal(const Alert& alert) = 0;
    // By default as a modal alert whose answer nobody reads.
    virtual void showModeless(const Alert& alert) { runModal(alert); }
};
