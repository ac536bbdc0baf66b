#pragma once
#include <QSettings>

#include <memory>

namespace cpplib {

// The one settings store of the program: an INI file of organisation "Velmo Software",
// application "Kestrin", under the user's configuration folder (XDG_CONFIG_HOME). The core's
// settings and the application's preferences share it. QSettings objects are cheap and share one
// cached copy of the file within the process, so each caller makes its own; it writes through to
// the file when it is destroyed, and the file's folder is synced after. The file is readable by
// its user alone (0600).
std::unique_ptr<QSettings> openUserDefaults();

// The store's key of a core setting: its name, "_", then the section name, at most 255 characters.
QString coreSettingKey(const wchar_t* section, const wchar_t* name);

} // namespace cpplib
