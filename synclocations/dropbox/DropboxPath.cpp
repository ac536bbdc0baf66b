#include "synclocations/dropbox/DropboxPath.h"

namespace {

// The place of the extension's dot, or -1; a leading dot starts a name, not an extension.
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

} // namespace

QString dropboxPathForWalletName(const QString& walletName)
{
    const qsizetype dot = extensionDot(walletName);
    const QString base = dot < 0 ? walletName : walletName.left(dot);
    return QStringLiteral("/") + base + QStringLiteral(".cwlt");
}

bool isCloudWalletName(const QString& name)
{
    const qsizetype dot = extensionDot(name);
    return dot >= 0 && name.mid(dot + 1) == QStringLiteral("cwlt");
}
