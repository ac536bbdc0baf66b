#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class InfoServices;
class QWebEngineView;
namespace Ui {
class ContactUsViewController;
}

// The contact page in a web view, with Close and Open in Browser. Made, it posts the form to the
// contact address; pages outside that address open in the browser.
class ContactUsViewController : public QWidget {
    Q_OBJECT
public:
    ContactUsViewController(InfoServices& services, const QString& contactAddress, QWidget* parent = nullptr);
    ~ContactUsViewController() override;

    QWebEngineView* contactUsWebView() const;

signals:
    // Close or Open in Browser was pressed: the window's modal session ends.
    void endModal();

private:
    void sendForm();
    void launchContactUsInBrowser();

    InfoServices& m_services;
    const QString m_contactUs;
    std::unique_ptr<Ui::ContactUsViewController> m_ui;
    // Qt WebEngine has no request time-out of its own.
    QTimer m_timeout;
};
