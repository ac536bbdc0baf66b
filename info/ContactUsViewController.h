#pragma once
#include "info/WebEngineStart.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class InfoServices;
class QLabel;
class QWebEngineView;
namespace Ui {
class ContactUsViewController;
}

// The contact page in a web view, with Close and Open in Browser. Made, it posts the form to the
// contact address; pages outside that address open in the browser. Where the web view cannot start,
// or its page process ends, the reason stands in the page's place and the buttons still work.
class ContactUsViewController : public QWidget {
    Q_OBJECT
public:
    // How long the form's request may take before the web view gives it up.
    static constexpr std::chrono::milliseconds defaultRequestTimeout = std::chrono::seconds(60);

    ContactUsViewController(InfoServices& services, const QString& contactAddress, QWidget* parent = nullptr,
                            std::chrono::milliseconds requestTimeout = defaultRequestTimeout,
                            const WebEngineLaunch& launch = WebEngineLaunch::current());
    ~ContactUsViewController() override;

    // Null when the web view could not start or its page process has ended.
    QWebEngineView* contactUsWebView() const { return m_webView; }
    // Why no page is shown; null while the web view shows it.
    QLabel* pageProblemLabel() const { return m_problemLabel; }
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }

signals:
    // Close or Open in Browser was pressed: the window's modal session ends.
    void endModal();

private:
    void startWebView();
    void showPageProblem(const QString& reason);
    void sendForm();
    void launchContactUsInBrowser();

    InfoServices& m_services;
    const QString m_contactUs;
    const std::chrono::milliseconds m_requestTimeout;
    std::unique_ptr<Ui::ContactUsViewController> m_ui;
    QWebEngineView* m_webView = nullptr;
    QLabel* m_problemLabel = nullptr;
    // Qt WebEngine has no request time-out of its own.
    QTimer m_timeout;
};
