/*
 * Stands in for the application shell in tests. A test sets the public fields to choose what the
 * getters return, and reads them afterwards to see what the code under test stored or opened;
 * nothing outlives the object.
 */
#pragma once
#include "info/InfoServices.h"

#include <QList>

// The shell's values in memory; every opened URL is kept.
class FakeInfoServices : public InfoServices {
public:
    QString build = QStringLiteral("345");
    QString shortVersion = QStringLiteral("1.2");
    // Differs from build 345, so by default the build counts as new.
    int32_t versionCode = 0;
    // The registered default of the stored digest is the empty string.
    std::optional<QString> contentHash = QString();
    // None by default, as for an installation without a support ID.
    std::optional<QString> support;
    QString notes = QStringLiteral(":/bundle/WhatsNew.md");
    QList<QUrl> opened;
    // Counts writes of an unchanged hash too, which contentHash alone would not reveal.
    int hashWrites = 0;

    QString bundleVersion() const override { return build; }
    QString shortVersionString() const override { return shortVersion; }
    int32_t changesVersionCode() const override { return versionCode; }
    void setChangesVersionCode(int32_t code) override { versionCode = code; }
    std::optional<QString> changesContentHash() const override { return contentHash; }
    void setChangesContentHash(const QString& hash) override
    {
        contentHash = hash;
        ++hashWrites;
    }
    std::optional<QString> supportID() const override { return support; }
    void openUrl(const QUrl& url) override { opened << url; }
    QString notesPath() const override { return notes; }
};
