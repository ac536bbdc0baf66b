#pragma once
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

// What the information windows use of the application shell, which fills it from its bundle
// values, UserPreferences and SupportID; tests fill it with an in-memory double.
class InfoServices {
public:
    virtual ~InfoServices() = default;

    // "CFBundleVersion" and "CFBundleShortVersionString"; empty when missing.
    virtual QString bundleVersion() const = 0;
    virtual QString shortVersionString() const = 0;

    // "ChangesVersionCode" and "ChangesContentHash".
    virtual int32_t changesVersionCode() const = 0;
    virtual void setChangesVersionCode(int32_t code) = 0;
    virtual std::optional<QString> changesContentHash() const = 0;
    virtual void setChangesContentHash(const QString& hash) = 0;

    virtual std::optional<QString> supportID() const = 0;

    // In the user's default browser.
    virtual void openUrl(const QUrl& url) = 0;

    // The release notes; the folder they are in holds the page's style sheet and pictures.
    virtual QString notesPath() const { return QStringLiteral(":/bundle/WhatsNew.md"); }
};
