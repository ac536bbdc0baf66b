/*
 * Opens the per-user INI settings and builds their keys as name, underscore, section: name "Width"
 * in section "Main" gives "Width_Main", cut after 255 UTF-16 units.
 */
#include "base/posix/UserDefaults.h"

namespace platformlibposix {

std::unique_ptr<QSettings> openUserDefaults()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmo Software"),
                                       QStringLiteral("Kestrin"));
}

QString coreSettingKey(const wchar_t* section, const wchar_t* name)
{
    constexpr qsizetype kMaxKeyLength = 255;
    const QString key = QString::fromWCharArray(name ? name : L"") + u'_' + QString::fromWCharArray(section);
    return key.left(kMaxKeyLength);
}

} // namespace platformlibposix
