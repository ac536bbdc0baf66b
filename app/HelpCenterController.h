#pragma once

class QWidget;

// The help centre: e-mail support, the technical support centre, the tutorials and the help
// book; each button closes the window after its action.
class HelpCenterController {
public:
    static void showHelpCenterWindow(QWidget* parent = nullptr);
};
