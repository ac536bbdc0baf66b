#include "base/UserDefaults.h"

#include "base/QtStrings.h"

namespace cpplib {

std::unique_ptr<QSettings> openUserDefaults()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmo Software"),
                                       QStringLiteral("Kestrin"));
}

QString coreSettingKey(const wchar_t* section, const wchar_t* name)
{
    constexpr qsizetype kMaxKeyLength = 255;
    const QString key = wideToQString(name ? name : L"") + u'_' + wideToQString(section);
    return key.left(kMaxKeyLength);
}

} // namespace cpplib
