/*
 * Shows the contact page in a web view, or a text in its place when that is impossible. The
 * constructor first asks whether the web engine can start; if so it creates the view and posts the
 * form, otherwise showPageProblem puts up the reason. The same method takes over later if the
 * page's process ends abnormally. While a page loads, m_timeout limits the wait, and ContactUsPage
 * sends foreign addresses to the browser.
 */
#include "info/ContactUsViewController.h"

#include "info/ContactForm.h"
#include "info/InfoServices.h"
#include "ui_ContactUsViewController.h"

#include <QLabel>
#include <QSysInfo>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Applies the contact page's navigation rule.
class ContactUsPage : public QWebEnginePage {
public:
    ContactUsPage(InfoServices& services, const QString& contactAddress, QObject* parent)
        : QWebEnginePage(parent), m_services(services), m_contactUs(contactAddress)
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (contactform::navigationFor(url, m_contactUs) == contactform::Navigation::Allow)
            return true;
        m_services.openUrl(url);
        // False cancels the navigation here, so the contact page stays in view while the browser
        // opens the address.
        return false;
    }

private:
    InfoServices& m_services;
    const QString m_contactUs;
};

} // namespace

ContactUsViewController::ContactUsViewController(InfoServices& services, const QString& contactAddress, QWidget* parent,
                                                 std::chrono::milliseconds requestTimeout,
                                                 const WebEngineLaunch& launch)
    : QWidget(parent), m_services(services), m_contactUs(contactAddress), m_requestTimeout(requestTimeout),
      m_ui(std::make_unique<Ui::ContactUsViewController>())
{
    m_ui->setupUi(this);
    // The buttons are connected before the check below, so they work even when no web view is
    // made.
    connect(m_ui->closeButton, &QPushButton::clicked, this, &ContactUsViewController::endModal);
    connect(m_ui->openInBrowserButton, &QPushButton::clicked, this, &ContactUsViewController::launchContactUsInBrowser);
    m_timeout.setSingleShot(true);
    const QString reason = whyWebEngineCannotStart(launch);
    if (!reason.isEmpty()) {
        // Leaving here also skips sendForm, which uses m_webView without a null check.
        showPageProblem(reason);
        return;
    }
    startWebView();
    sendForm();
}

ContactUsViewController::~ContactUsViewController() = default;

void ContactUsViewController::startWebView()
{
    m_webView = new QWebEngineView(m_ui->pageArea);
    m_webView->setObjectName(QStringLiteral("contactUsWebView"));
    // The page is a child of the view, so deleting the view deletes the page too.
    m_webView->setPage(new ContactUsPage(m_services, m_contactUs, m_webView));
    m_ui->pageLayout->addWidget(m_webView);
    connect(&m_timeout, &QTimer::timeout, m_webView, &QWebEngineView::stop);
    // The time runs from the start the page reports: a stop before it cancels the request without
    // the end of a load, so the page would neither load nor say it had given up.
    connect(m_webView, &QWebEngineView::loadStarted, this, [this] { m_timeout.start(m_requestTimeout); });
    // Any finished load ends the countdown, which would otherwise stop a later one.
    connect(m_webView, &QWebEngineView::loadFinished, &m_timeout, &QTimer::stop);
    connect(m_webView->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                showPageProblem(tr("The page stopped: the process that showed it ended (exit code %1).").arg(exitCode));
            });
}

void ContactUsViewController::showPageProblem(const QString& reason)
{
    // Without this the timer could still fire for a page that is no longer shown.
    m_timeout.stop();
    if (m_webView) {
        // Its page's signal is still being delivered.
        m_webView->hide();
        // Deleting at once would destroy the page while it is still emitting, so the view is
        // hidden now and deleted from the event loop.
        m_webView->deleteLater();
        // Cleared right away, so contactUsWebView() does not hand out a view that is about to be
        // deleted.
        m_webView = nullptr;
    }
    m_problemLabel =
        new QLabel(reason + "\n\n" + tr("Open in Browser shows the contact form in your web browser."), m_ui->pageArea);
    m_problemLabel->setObjectName(QStringLiteral("pageProblemLabel"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setAlignment(Qt::AlignCenter);
    m_problemLabel->setMargin(24);
    m_problemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ui->pageLayout->addWidget(m_problemLabel);
}

void ContactUsViewController::sendForm()
{
    // Aggregate initialisation goes by position, so these values must keep the order of
    // Installation's members.
    const contactform::Installation installation{m_services.shortVersionString(), m_services.bundleVersion(),
                                                 QSysInfo::prettyProductName(), m_services.supportID()};
    QWebEngineHttpRequest request(QUrl(m_contactUs), QWebEngineHttpRequest::Post);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setPostData(contactform::formBody(installation));
    m_webView->load(request);
}

void ContactUsViewController::launchContactUsInBrowser()
{
    // The browser gets only the address, without the form's fields. The window then closes as it
    // does for the Close button.
    m_services.openUrl(QUrl(m_contactUs));
    emit endModal();
}
