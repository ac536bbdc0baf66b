#pragma once

class InformationWindowsService;
class QWidget;

// The help centre: e-mail support, the technical support centre, the tutorials and the help
// book; each button closes the window after its action. E-mail support opens the contact form.
class HelpCenterController {
public:
    static void showHelpCenterWindow(InformationWindowsService& information, QWidget* parent = nullptr);
};
