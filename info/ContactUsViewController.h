#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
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
    // How long the form's request may take before the web view gives it up.
    static constexpr std::chrono::milliseconds defaultRequestTimeout = std::chrono::seconds(60);

    ContactUsViewController(InfoServices& services, const QString& contactAddress, QWidget* parent = nullptr,
                            std::chrono::milliseconds requestTimeout = defaultRequestTimeout);
    ~ContactUsViewController() override;

    QWebEngineView* contactUsWebView() const;
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }

signals:
    // Close or Open in Browser was pressed: the window's modal session ends.
    void endModal();

private:
    void sendForm();
    void launchContactUsInBrowser();

    InfoServices& m_services;
    const QString m_contactUs;
    const std::chrono::milliseconds m_requestTimeout;
    std::unique_ptr<Ui::ContactUsViewController> m_ui;
    // Qt WebEngine has no request time-out of its own.
    QTimer m_timeout;
};
