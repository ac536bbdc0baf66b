#pragma once
#include <QString>

#include <optional>

namespace tern {

// A template bundle is a folder whose resource folder, "Resources", holds "index.html" (with the
// placeholder "DOWN_HTML") and the page's files.

// The module's resource bundle "Tern_Tern.bundle": in the compiled-in resources, else beside the
// program; looked up once.
const std::optional<QString>& moduleResourceBundle();
// "TernView.bundle" of the module's resource bundle, else the compiled-in one.
QString defaultTemplateBundle();
// The bundle's resource folder, or nothing when it has none.
std::optional<QString> resourceFolder(const QString& bundle);

} // namespace tern
