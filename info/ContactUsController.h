#pragma once
#include "info/ContactUsViewController.h"

#include <QDialog>
#include <QString>

#include <chrono>
#include <memory>

class InfoServices;
namespace Ui {
class ContactUsController;
}

// The modal contact form window around a ContactUsViewController; however it is closed, it ends
// with response code 1.
class ContactUsController : public QDialog {
    Q_OBJECT
public:
    // The contact page's address is the program's own (https); its request is given up after the
    // time-out.
    ContactUsController(InfoServices& services, const QString& contactAddress, QWidget* parent = nullptr,
                        std::chrono::milliseconds requestTimeout = ContactUsViewController::defaultRequestTimeout,
                        const WebEngineLaunch& launch = WebEngineLaunch::current());
    ~ContactUsController() override;

    // Runs the window modally; returns when it has closed.
    void showContactUsWindow();
    ContactUsViewController* viewController() const { return m_viewController; }

    void done(int) override;

private:
    std::unique_ptr<Ui::ContactUsController> m_ui;
    ContactUsViewController* m_viewController = nullptr;
};
