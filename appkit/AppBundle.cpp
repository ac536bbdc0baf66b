/*
 * Takes the version from compile-time macros and looks up resources by path: "logo" and "png" give
 * ":/bundle/logo.png", or null.
 */
#include "appkit/AppBundle.h"

#include <QFile>

QString AppBundle::shortVersionString() { return QStringLiteral(KESTRIN_SHORT_VERSION); }

int32_t AppBundle::buildVersion() { return KESTRIN_BUILD_VERSION; }

QString AppBundle::pathForResource(const QString& name, const QString& type)
{
    const QString path = QStringLiteral(":/bundle/%1.%2").arg(name, type);
    return QFile::exists(path) ? path : QString();
}
