#pragma once
#include "appkit/widgets/ImagePopUpButton.h"

// The icon control of a form: an image pop-up button listing every built-in icon but 0 (title
// its label, picture its picture, tag its number), sorted by label without regard to case.
class WalletIconPopUpButton : public ImagePopUpButton {
    Q_OBJECT
public:
    explicit WalletIconPopUpButton(QWidget* parent = nullptr);
};
