/*
 * Answers the information windows by forwarding to the application's static helpers: AppBundle for
 * versions, UserPreferences for the What's New values, SupportID for the identifier. It holds no
 * state, so a value set through one instance is read back through another.
 */
#include "program/ShellInfoServices.h"

#include "app/SupportID.h"
#include "appkit/AppBundle.h"
#include "appkit/AppSeams.h"
#include "appkit/UrlOpener.h"
#include "appkit/UserPreferences.h"

QString ShellInfoServices::bundleVersion() const { return QString::number(AppBundle::buildVersion()); }

QString ShellInfoServices::shortVersionString() const { return AppBundle::shortVersionString(); }

int32_t ShellInfoServices::changesVersionCode() const { return UserPreferences::changesVersionCode(); }

void ShellInfoServices::setChangesVersionCode(int32_t code) { UserPreferences::setChangesVersionCode(code); }

std::optional<QString> ShellInfoServices::changesContentHash() const { return UserPreferences::changesContentHash(); }

void ShellInfoServices::setChangesContentHash(const QString& hash) { UserPreferences::setChangesContentHash(hash); }

std::optional<QString> ShellInfoServices::supportID() const
{
    const QString id = SupportID::getSupportID();
    // An empty identifier means there is none, so callers test the optional and not the text.
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void ShellInfoServices::openUrl(const QUrl& url) { AppSeams::urlOpener().openUrl(url); }
