#pragma once
#include <QDialog>

#include <functional>

// The window of a set-up wizard: a window-modal sheet that the main loop keeps serving while it is
// up (shown with open()), that ends only through its controller (Escape and the close button ask
// it), and that never keeps the application from quitting.
class SetupWizardWindow : public QDialog {
    Q_OBJECT
public:
    explicit SetupWizardWindow(QWidget* parent = nullptr);

    std::function<void()> closeRequested;
    void reject() override;
    // Ends the sheet whatever the controller thinks.
    void endSheet(int code);
};
