/*
 * Serves the section-based reads and writes by opening the section for one call and passing the
 * call on to it. Nothing is kept between calls.
 */
#include "base/posix/PosixSettingsSystem.h"

#include "base/posix/PosixSettings.h"

namespace platformlibposix {

cpplib::TCRefPtr<cpplib::Settings> PosixSettingsSystem::openSection(const wchar_t* section)
{
    const wchar_t* known = PosixSettings::knownSection(section);
    if (!known)
        return nullptr;
    // PosixSettings keeps the bare pointer, so it gets the constant from knownSection: the
    // caller's `section` may be gone before the object is.
    return new PosixSettings(known);
}

bool PosixSettingsSystem::getString(const wchar_t* section, const wchar_t* name, wchar_t* buffer, int size)
{
    cpplib::TCRefPtr<cpplib::Settings> settings = openSection(section);
    // The null test comes first, so for an unknown section the buffer is left as it was, not
    // emptied.
    return settings && settings->getString(name, buffer, size);
}

bool PosixSettingsSystem::getInt(const wchar_t* section, const wchar_t* name, int& value)
{
    cpplib::TCRefPtr<cpplib::Settings> settings = openSection(section);
    return settings && settings->getInt(name, value);
}

bool PosixSettingsSystem::setString(const wchar_t* section, const wchar_t* name, const wchar_t* value)
{
    cpplib::TCRefPtr<cpplib::Settings> settings = openSection(section);
    return settings && settings->setString(name, value);
}

bool PosixSettingsSystem::setInt(const wchar_t* section, const wchar_t* name, int value)
{
    cpplib::TCRefPtr<cpplib::Settings> settings = openSection(section);
    return settings && settings->setInt(name, value);
}

} // namespace platformlibposix
