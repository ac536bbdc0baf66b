#pragma once
#include <QString>
#include <QUrl>

namespace tern {

// The page of a web view on disk: each write makes a fresh private folder under TMPDIR holding
// "Tern/" (a copy of the template's resource folder) and "Tern/index.html". The folder written
// before is removed once the new one is complete, and clear removes the last one, so no copy of
// the template is left behind.
class TernTemporaryPage {
public:
    explicit TernTemporaryPage(QString bundle) : m_bundle(std::move(bundle)) {}
    ~TernTemporaryPage() { clear(); }
    TernTemporaryPage(const TernTemporaryPage&) = delete;
    TernTemporaryPage& operator=(const TernTemporaryPage&) = delete;

    const QString& bundle() const { return m_bundle; }
    // The bundle's template page, "<resource folder>/index.html"; empty when the bundle has no resource folder.
    QString templatePath() const;
    // The template with every "DOWN_HTML" replaced by the HTML. Throws std::system_error when it cannot be read.
    QString pageText(const QString& html) const;
    // Writes the page and returns its URL. Throws TernError(nonStandardBundleFormatError) for a bundle
    // without resource folder, std::system_error for a file that cannot be made; the earlier page stays then.
    QUrl write(const QString& pageText);
    // The "Tern" folder of the last page, empty before the first.
    const QString& temporaryDirectory() const { return m_temporaryDirectory; }
    void clear();

private:
    QString m_bundle;
    QString m_madeDirectory;
    QString m_temporaryDirectory;
};

} // namespace tern
