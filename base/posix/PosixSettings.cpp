/*
 * Reads and writes the settings of one section in the user defaults, with coreSettingKey joining
 * section and name into the stored key. The store is opened anew for each call, so no value is
 * cached here.
 */
#include "base/posix/PosixSettings.h"

#include "base/QtStrings.h"
#include "base/UserDefaults.h"
#include "base/WideText.h"

#include <cwchar>

namespace platformlibposix {

bool PosixSettings::getString(const wchar_t* name, wchar_t* buffer, int size)
{
    // Cleared first, so a missing setting leaves an empty string. With a null buffer the call only
    // tells whether the setting exists.
    if (buffer && size > 0)
        buffer[0] = 0;
    const QVariant value = cpplib::openUserDefaults()->value(cpplib::coreSettingKey(m_section, name));
    if (!value.isValid())
        return false;
    if (buffer && size > 0)
        boundedWcsCopy(buffer, static_cast<unsigned long>(size), value.toString().toStdWString().c_str());
    return true;
}

bool PosixSettings::getInt(const wchar_t* name, int& value)
{
    const QVariant stored = cpplib::openUserDefaults()->value(cpplib::coreSettingKey(m_section, name));
    // A missing setting gives 0 and false; a stored text that is no number gives 0 and true.
    value = stored.isValid() ? stored.toInt() : 0;
    return stored.isValid();
}

bool PosixSettings::setString(const wchar_t* name, const wchar_t* value)
{
    cpplib::openUserDefaults()->setValue(cpplib::coreSettingKey(m_section, name), wideToQString(value ? value : L""));
    return true;
}

bool PosixSettings::setInt(const wchar_t* name, int value)
{
    cpplib::openUserDefaults()->setValue(cpplib::coreSettingKey(m_section, name), value);
    return true;
}

// Returns the table's own string, which stays valid after the argument is gone. The comparison is
// case-sensitive: sync gives null.
const wchar_t* PosixSettings::knownSection(const wchar_t* section)
{
    static const wchar_t* const kSections[] = {L"Application", L"DebugFlags", L"Sync", L"DadiDazizuv", L"Conduit"};
    if (!section)
        return nullptr;
    for (const wchar_t* known : kSections)
        if (std::wcscmp(known, section) == 0)
            return known;
    return nullptr;
}

} // namespace platformlibposix
