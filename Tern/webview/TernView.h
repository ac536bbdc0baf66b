#pragma once
#include "Tern/TernOptions.h"
#include "Tern/webview/TernTemporaryPage.h"

#include <QWebEngineView>

#include <functional>
#include <optional>

class QWebEngineProfile;

namespace tern {

// A web view showing Markdown rendered to HTML inside a page template. It can hand activated
// links to the desktop instead of following them, and calls back when a page has loaded; it does
// both only when asked to at creation (it is then its own policy maker).
class TernView : public QWebEngineView {
public:
    // Throws TernError or std::system_error when the first page cannot be made.
    TernView(const QRect& frame, const QString& markdownString, bool openLinksInWorkspace,
             const std::optional<QString>& templateBundle, bool writableBundle, QWebEngineProfile* configuration,
             TernOptions options, std::function<void()> didLoadSuccessfully, QWidget* parent = nullptr);
    ~TernView() override;

    using QWebEngineView::update;
    // Replaces the page; given options and callback replace the old ones, also when this fails.
    void update(const QString& markdownString, std::optional<TernOptions> options = std::nullopt,
                std::function<void()> callback = {});
    // Removes the folder of the page on disk.
    void clearTemporaryDirectory();

    const QString& bundle() const { return m_page.bundle(); }
    bool writableBundle() const { return m_writableBundle; }
    TernOptions options() const { return m_options; }
    // The template page, "<bundle>/Resources/index.html".
    QString baseURL() const { return m_page.templatePath(); }
    // The "Tern" folder of the page shown last; empty before the first page.
    const QString& temporaryDirectoryURL() const { return m_page.temporaryDirectory(); }
    const std::function<void()>& didLoadSuccessfully() const { return m_didLoadSuccessfully; }

    // Where refused links go; the desktop's opener unless a test replaces it.
    std::function<void(const QUrl&)> workspaceOpener;

private:
    class PolicyPage;
    void loadMarkdown(const QString& markdownString);

    bool m_writableBundle;
    TernOptions m_options;
    std::function<void()> m_didLoadSuccessfully;
    TernTemporaryPage m_page;
};

} // namespace tern
