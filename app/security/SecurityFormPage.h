#pragma once
#include "app/security/SecurityPageKit.h"

#include <QWidget>

// A page of the security manager that is its form and nothing more: the flow that shows it
// wires its buttons and fills its labels.
template <class Form>
class SecurityFormPage : public QWidget {
public:
    explicit SecurityFormPage(QWidget* parent = nullptr) : QWidget(parent)
    {
        ui.setupUi(this);
        styleSecurityPage(*this);
    }

    Form ui;
};
