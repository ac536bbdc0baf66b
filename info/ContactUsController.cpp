/*
 * Wraps the contact view in a modal dialog: the view's endModal signal closes it, and exec returns
 * once it is closed.
 */
#include "info/ContactUsController.h"

#include "info/ContactUsViewController.h"
#include "ui_ContactUsController.h"

ContactUsController::ContactUsController(InfoServices& services, const QString& contactAddress, QWidget* parent,
                                         std::chrono::milliseconds requestTimeout, const WebEngineLaunch& launch)
    : QDialog(parent), m_ui(std::make_unique<Ui::ContactUsController>())
{
    m_ui->setupUi(this);
    m_viewController = new ContactUsViewController(services, contactAddress, this, requestTimeout, launch);
    m_ui->contentLayout->addWidget(m_viewController);
    connect(m_viewController, &ContactUsViewController::endModal, this, [this] { done(1); });
}

ContactUsController::~ContactUsController() = default;

void ContactUsController::showContactUsWindow()
{
    exec();
    close();
}

// Every way of closing the dialog, Escape and the title bar included, passes through here, so the
// argument is dropped to keep the result at 1.
void ContactUsController::done(int) { QDialog::done(1); }
