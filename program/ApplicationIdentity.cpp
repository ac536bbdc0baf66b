/*
 * Fills the crash reporter's bundle record from fixed names and from AppBundle, whose build number
 * becomes the version as text, apart from the short version.
 */
#include "program/ApplicationIdentity.h"

#include "appkit/AppBundle.h"
#include "crashreport/model/NightjarBundle.h"

NightjarBundleInfo applicationBundleInfo()
{
    NightjarBundleInfo info;
    info.identifier = QString::fromLatin1(kApplicationBundleIdentifier);
    info.name = QStringLiteral("Kestrin");
    info.executable = QStringLiteral("kestrin");
    info.version = QString::number(AppBundle::buildVersion());
    info.shortVersion = AppBundle::shortVersionString();
    return info;
}
