/*
 * Abstract interfaces for reading and writing string and integer settings, either by section and
 * name or by name alone through a Settings object opened for one section. Values come back through
 * the caller's buffer or reference, apart from the bool result, and openSection() returns an
 * owning pointer.
 */
#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

namespace cpplib {

class Settings : public CRefCount {
public:
    virtual bool getString(const wchar_t* name, wchar_t* buffer, int size) = 0;
    virtual bool getInt(const wchar_t* name, int& value) = 0;
    virtual bool setString(const wchar_t* name, const wchar_t* value) = 0;
    virtual bool setInt(const wchar_t* name, int value) = 0;
};

class SettingsSystem : public CRefCount {
public:
    virtual bool getString(const wchar_t* section, const wchar_t* name, wchar_t* buffer, int size) = 0;
    virtual bool getInt(const wchar_t* section, const wchar_t* name, int& value) = 0;
    virtual bool setString(const wchar_t* section, const wchar_t* name, const wchar_t* value) = 0;
    virtual bool setInt(const wchar_t* section, const wchar_t* name, int value) = 0;
    virtual TCRefPtr<Settings> openSection(const wchar_t* section) = 0;
};

} // namespace cpplib
