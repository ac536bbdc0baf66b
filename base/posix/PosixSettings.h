#pragma once
#include "base/SettingsSystem.h"

namespace platformlibposix {

// One section of the core's settings. Values live in the user defaults under "name_Section".
class PosixSettings : public cpplib::Settings {
public:
    // `section` is one of the constant section names; it is not copied.
    explicit PosixSettings(const wchar_t* section) : m_section(section) {}

    // The stored text cut to size - 1 characters; false and an empty buffer when there is none.
    bool getString(const wchar_t* name, wchar_t* buffer, int size) override;
    // The stored integer, 0 when there is none; returns whether there is one.
    bool getInt(const wchar_t* name, int& value) override;
    bool setString(const wchar_t* name, const wchar_t* value) override;
    bool setInt(const wchar_t* name, int value) override;

    // The constant name of a known section ("Application", "DebugFlags", "Sync", "DadiDazizuv",
    // "Conduit"), or null for any other name.
    static const wchar_t* knownSection(const wchar_t* section);

private:
    const wchar_t* m_section;
};

} // namespace platformlibposix
