#pragma once
#include "info/InfoServices.h"

// The information windows' view of the shell: the bundle's versions, the stored What's New values
// and the support identifier in the one settings store, and the application's URL opener.
class ShellInfoServices : public InfoServices {
public:
    QString bundleVersion() const override;
    QString shortVersionString() const override;
    int32_t changesVersionCode() const override;
    void setChangesVersionCode(int32_t code) override;
    std::optional<QString> changesContentHash() const override;
    void setChangesContentHash(const QString& hash) override;
    std::optional<QString> supportID() const override;
    void openUrl(const QUrl& url) override;
};
