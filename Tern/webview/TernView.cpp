#include "Tern/webview/TernView.h"

#include "Tern/Tern.h"
#include "Tern/webview/TernBundle.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace tern {

// Answers for the view when it is its own policy maker: an activated link stays inside only when
// the profile handles its scheme; every other navigation is allowed, and so is every response.
class TernView::PolicyPage : public QWebEnginePage {
public:
    PolicyPage(QWebEngineProfile* profile, TernView* view) : QWebEnginePage(profile, view), m_view(view)
    {
        connect(profile, &QWebEngineProfile::downloadRequested, this, &PolicyPage::decideNavigationResponse);
    }

private:
    // A response is the page's to show. Qt hands one the page cannot show to the profile as a
    // download: the view saves nothing of its pages, whoever else listens on the profile.
    void decideNavigationResponse(QWebEngineDownloadRequest* download)
    {
        if (download->page() == this && !download->isSavePageDownload())
            download->cancel();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override
    {
        if (url.isEmpty() || type != NavigationTypeLinkClicked)
            return true;
        if (!url.scheme().isEmpty() && profile()->urlSchemeHandler(url.scheme().toUtf8()))
            return true;
        m_view->workspaceOpener(url);
        return false;
    }

private:
    TernView* m_view;
};

TernView::TernView(const QRect& frame, const QString& markdownString, bool openLinksInWorkspace,
                   const std::optional<QString>& templateBundle, bool writableBundle, QWebEngineProfile* configuration,
                   TernOptions options, std::function<void()> didLoadSuccessfully, QWidget* parent)
    : QWebEngineView(parent), workspaceOpener([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      m_writableBundle(writableBundle), m_options(options), m_didLoadSuccessfully(std::move(didLoadSuccessfully)),
      m_page(templateBundle.value_or(defaultTemplateBundle()))
{
    setGeometry(frame);
    QWebEngineProfile* profile = configuration ? configuration : QWebEngineProfile::defaultProfile();
    if (openLinksInWorkspace || m_didLoadSuccessfully) {
        setPage(new PolicyPage(profile, this));
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (ok && m_didLoadSuccessfully)
                m_didLoadSuccessfully();
        });
    } else if (configuration) {
        setPage(new QWebEnginePage(profile, this));
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TernView::clearTemporaryDirectory);
    loadMarkdown(markdownString);
}

TernView::~TernView() { clearTemporaryDirectory(); }

void TernView::update(const QString& markdownString, std::optional<TernOptions> options, std::function<void()> callback)
{
    if (options)
        m_options = *options;
    if (callback)
        m_didLoadSuccessfully = std::move(callback);
    loadMarkdown(markdownString);
}

void TernView::clearTemporaryDirectory() { m_page.clear(); }

void TernView::loadMarkdown(const QString& markdownString)
{
    CmarkTree tree(TernASTRenderer::parseMarkdown(markdownString, m_options));
    const QString html = TernHTMLRenderer::render(tree.get(), m_options);
    tree.reset();
    QWebEngineView::load(m_page.write(m_page.pageText(html)));
}

} // namespace tern
