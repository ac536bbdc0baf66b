#pragma once
#include "base/qt/ObservationToken.h"

#include <QPushButton>

// A wallet window's What's New notification button: shown when the window has loaded and the
// release notes are new to the user, hidden again once they have been shown (in any window).
// Choosing it runs the What's New command.
class WhatsNewNotice : public QPushButton {
public:
    explicit WhatsNewNotice(QWidget* parent = nullptr);
    // Asks the information windows whether the notice is due; hidden when they are not there.
    void windowDidLoad();

private:
    ObservationToken m_didShow;
};
