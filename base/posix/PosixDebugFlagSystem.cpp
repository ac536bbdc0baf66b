/*
 * Looks each switch up in the user defaults at the time of the call.
 */
#include "base/posix/PosixDebugFlagSystem.h"

#include "base/QtStrings.h"
#include "base/UserDefaults.h"

namespace platformlibposix {

bool PosixDebugFlagSystem::getFlag(const wchar_t* name, int& value)
{
    constexpr qsizetype kMaxKeyLength = 255;
    // A null name reads as empty. The cut to 255 includes the 11-character prefix, so names alike
    // in their first 244 share one key.
    const QString key = (QStringLiteral("DebugFlags_") + wideToQString(name ? name : L"")).left(kMaxKeyLength);
    const QVariant stored = cpplib::openUserDefaults()->value(key);
    value = stored.isValid() ? stored.toInt() : 0;
    return stored.isValid();
}

bool PosixDebugFlagSystem::isFlagSet(const wchar_t* name, bool& set)
{
    int value = 0;
    const bool present = getFlag(name, value);
    set = present && value != 0;
    return present;
}

} // namespace platformlibposix
