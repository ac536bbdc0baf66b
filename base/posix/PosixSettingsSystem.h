#pragma once
#include "base/SettingsSystem.h"

namespace platformlibposix {

// The core's settings, by section. A section outside the known list has no settings: every
// operation on it answers false without touching the store.
class PosixSettingsSystem : public cpplib::SettingsSystem {
public:
    bool getString(const wchar_t* section, const wchar_t* name, wchar_t* buffer, int size) override;
    bool getInt(const wchar_t* section, const wchar_t* name, int& value) override;
    bool setString(const wchar_t* section, const wchar_t* name, const wchar_t* value) override;
    bool setInt(const wchar_t* section, const wchar_t* name, int value) override;
    cpplib::TCRefPtr<cpplib::Settings> openSection(const wchar_t* section) override;
};

} // namespace platformlibposix
