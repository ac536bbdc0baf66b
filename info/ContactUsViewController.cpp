#include "info/ContactUsViewController.h"

#include "info/ContactForm.h"
#include "info/InfoServices.h"
#include "ui_ContactUsViewController.h"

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
        return false;
    }

private:
    InfoServices& m_services;
    const QString m_contactUs;
};

} // namespace

ContactUsViewController::ContactUsViewController(InfoServices& services, const QString& contactAddress, QWidget* parent,
                                                 std::chrono::milliseconds requestTimeout)
    : QWidget(parent), m_services(services), m_contactUs(contactAddress), m_requestTimeout(requestTimeout),
      m_ui(std::make_unique<Ui::ContactUsViewController>())
{
    m_ui->setupUi(this);
    m_ui->contactUsWebView->setPage(new ContactUsPage(services, contactAddress, m_ui->contactUsWebView));
    connect(m_ui->closeButton, &QPushButton::clicked, this, &ContactUsViewController::endModal);
    connect(m_ui->openInBrowserButton, &QPushButton::clicked, this, &ContactUsViewController::launchContactUsInBrowser);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, m_ui->contactUsWebView, &QWebEngineView::stop);
    connect(m_ui->contactUsWebView, &QWebEngineView::loadFinished, &m_timeout, &QTimer::stop);
    sendForm();
}

ContactUsViewController::~ContactUsViewController() = default;

QWebEngineView* ContactUsViewController::contactUsWebView() const { return m_ui->contactUsWebView; }

void ContactUsViewController::sendForm()
{
    const contactform::Installation installation{m_services.shortVersionString(), m_services.bundleVersion(),
                                                 QSysInfo::prettyProductName(), m_services.supportID()};
    QWebEngineHttpRequest request(QUrl(m_contactUs), QWebEngineHttpRequest::Post);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setPostData(contactform::formBody(installation));
    m_ui->contactUsWebView->load(request);
    m_timeout.start(m_requestTimeout);
}

void ContactUsViewController::launchContactUsInBrowser()
{
    m_services.openUrl(QUrl(m_contactUs));
    emit endModal();
}
