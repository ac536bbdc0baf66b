/*
 * Finds the folders a page template is read from, preferring the module's bundle and falling back
 * to a compiled-in path. The application object must exist before the first lookup, because the
 * program's folder is asked for even when the resources match. Paths starting with ":/" are Qt
 * resources, which QFileInfo can test like folders on disk.
 */
#include "Tern/webview/TernBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tern {

const std::optional<QString>& moduleResourceBundle()
{
    // A failed lookup is kept too, so a bundle added later is not noticed.
    static const std::optional<QString> bundle = []() -> std::optional<QString> {
        for (const QString& folder : {QStringLiteral(":/bundle"), QCoreApplication::applicationDirPath()}) {
            const QString candidate = folder + QStringLiteral("/Tern_Tern.bundle");
            if (QFileInfo(candidate).isDir())
                return candidate;
        }
        return std::nullopt;
    }();
    return bundle;
}

QString defaultTemplateBundle()
{
    if (const auto& module = moduleResourceBundle()) {
        if (const auto resources = resourceFolder(*module))
            return *resources + QStringLiteral("/TernView.bundle");
    }
    return QStringLiteral(":/bundle/TernView.bundle");
}

std::optional<QString> resourceFolder(const QString& bundle)
{
    const QString folder = bundle + QStringLiteral("/Resources");
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

} // namespace tern
